/*
 * Shows the archive held by the document's engine as a two-column list and ties the menu commands
 * to their handlers. An update empties the list and builds it again from the engine, so the rows
 * keep no state of their own. The first update after an open also marks an archive as loaded,
 * which OnUpdateFileUnpack turns into the state of the menu item. Slow work goes through
 * CBackgroundStep with a stop callback, and a stop asked for meanwhile comes back in the step's
 * return value. The main window is looked up at each use and may be null.
 */
#include "app/VeskView.h"

#include "app/ProgressDisplay.h"
#include "app/SettingsOwner.h"
#include "app/VeskDoc.h"

#include "res/ResourceIds.h"

#include "engine/ArchiveEngine.h"
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/FrameWnd.h"
#include "framework/WinApp.h"
#include "platform/FileError.h"
#include "platform/Path.h"

namespace {

struct Column {
    const char* heading;
    int width;
};
constexpr Column kColumns[] = {{"Filename", 200}, {"Description", 200}};

// Rows carry state image 1; the list has no state images, so it shows nothing.
constexpr UINT kRowState = INDEXTOSTATEIMAGEMASK(1);

// The results after which a run goes on: with the next piece, or with a
// question to the user whose answer carries it on (the next disk, a piece of
// the wrong length, a file in the way, a disk without room).
bool CarriesTheRunOn(EngineResult result) {
    switch (result) {
    case EngineResult::NextPiece:
    case EngineResult::OpenFailed:
    case EngineResult::LengthMismatch:
    case EngineResult::PieceDamaged:
    case EngineResult::ReplacesFile:
    case EngineResult::NoRoom:
    case EngineResult::DiskFull:
    case EngineResult::Stopped:
        return true;
    // Any result not named above lands here and is reported as it is, even after a stop was asked
    // for. A new EngineResult after which the run continues has to be added to the cases, or a
    // late stop would be lost.
    default:
        return false;
    }
}

} // namespace

CVeskView::CVeskView() {
    OnCommand(ID_FILE_NEW, this, &CVeskView::OnFileNew);
    OnCommand(ID_FILE_OPEN, this, &CVeskView::OnFileOpen);
    OnCommand(ID_FILE_UNPACK, this, &CVeskView::OnFileUnpack);
    OnUpdateCommand(ID_FILE_UNPACK, this, &CVeskView::OnUpdateFileUnpack);
    OnCommand(ID_OPTIONS_SETTINGS, this, &CVeskView::OnSettings);
    OnCommand(ID_OPTIONS_RESET_REGISTRY, this, &CVeskView::OnResetRegistry);
}

CVeskView::~CVeskView() = default;

BOOL CVeskView::PreCreateWindow(CREATESTRUCT& cs) {
    // The styles must be in cs before the base class sees it, as the window is created from them.
    cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS;
    return CListView::PreCreateWindow(cs);
}

void CVeskView::OnInitialUpdate() {
    CListCtrl& list = GetListCtrl();
    // Columns are added only to a list that has none, so a second call doesn't double them.
    if (list.GetColumnCount() == 0) {
        // The bound must match the number of entries in kColumns.
        for (int i = 0; i < 2; ++i) {
            LVCOLUMN column;
            column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            column.fmt = LVCFMT_LEFT;
            column.cx = kColumns[i].width;
            column.pszText = kColumns[i].heading;
            column.iSubItem = i;
            list.InsertColumn(i, &column);
        }
    }
    CListView::OnInitialUpdate();
    if (CVeskDoc* doc = GetDocument()) {
        doc->ApplyMemorySetting();
    }
}

void CVeskView::OnUpdate(CView*, LPARAM, CObject*) {
    // m_bJustOpened works once: it is cleared here, so later updates only refill the list. Nothing
    // in this method sets m_bArchiveLoaded back to 0.
    if (CVeskDoc* doc = GetDocument(); doc != nullptr && doc->m_bJustOpened == 1) {
        m_bArchiveLoaded = 1;
        doc->m_bJustOpened = 0;
    }
    FillList();
}

void CVeskView::FillList() {
    CListCtrl& list = GetListCtrl();
    // The rows go before any of the early returns, so a missing document or an engine without
    // pieces leaves an empty list, not the rows of the archive before.
    list.DeleteAllItems();
    CVeskDoc* doc = GetDocument();
    if (doc == nullptr) {
        return;
    }
    const CArchiveEngine& engine = doc->m_engine;
    if (engine.m_nPieceCount == 0) {
        return;
    }
    list.InsertItem(LVIF_TEXT | LVIF_STATE, 0, engine.m_strStoredName, kRowState,
                    LVIS_STATEIMAGEMASK);
    list.SetItemText(0, 1, engine.m_nMode == EngineMode::Pack ? "Source File" : "Vesked File");
    // With any other description format the list stops at row 0, without piece names.
    if (engine.m_nFormat != DescriptionFormat::Text &&
        engine.m_nFormat != DescriptionFormat::Binary) {
        return;
    }
    // The engine keeps the count equal to the number of names; never read past either.
    for (std::uint32_t i = 0; i < engine.m_nPieceCount && i < engine.m_pieces.size(); ++i) {
        // Row 0 is taken, so piece i goes to row i + 1: three pieces fill rows 1 to 3, four rows
        // in all. Their second column stays blank.
        list.InsertItem(LVIF_TEXT | LVIF_STATE, static_cast<int>(i + 1), engine.m_pieces[i],
                        kRowState, LVIS_STATEIMAGEMASK);
    }
}

// Null when no document is attached or when it is not a CVeskDoc; callers have to check.
CVeskDoc* CVeskView::GetDocument() const {
    return dynamic_cast<CVeskDoc*>(CListView::GetDocument());
}

// Unlike GetDocument this has no null case: call it only while a document is attached.
CArchiveEngine& CVeskView::GetEngine() const {
    return GetDocument()->m_engine;
}

CFrameWnd* CVeskView::GetMainFrame() {
    CWinApp* app = AfxGetThread();
    return app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
}

// The frame is reached through the interface it implements, so the result is null both without a
// main window and with one that lacks the interface.
IProgressDisplay* CVeskView::GetProgress() {
    return dynamic_cast<IProgressDisplay*>(GetMainFrame());
}

ISettingsOwner* CVeskView::GetSettingsOwner() {
    return dynamic_cast<ISettingsOwner*>(GetMainFrame());
}

void CVeskView::SetStatusText(const std::string& text) {
    if (CFrameWnd* frame = GetMainFrame()) {
        frame->SetMessageText(text);
    }
}

void CVeskView::TellRemovedLeftovers(const CArchiveEngine& engine) {
    const CArchiveEngine::NameList& removed = engine.m_removedLeftovers;
    if (removed.empty()) {
        return;
    }
    std::string names;
    for (const std::string& path : removed) {
        // Each path starts a new line, so the list follows directly after the colon of the
        // message.
        names += "\n    " + path;
    }
    AfxMessageBox(
        (removed.size() == 1 ? std::string("A temporary file") : std::string("Temporary files")) +
            " left behind by an earlier run that was cut off (killed, or a power "
            "failure) " +
            (removed.size() == 1 ? "was" : "were") + " removed:" + names,
        MB_OK | MB_ICONINFORMATION);
}

void CVeskView::RepaintMainWindow() {
    if (CFrameWnd* frame = GetMainFrame()) {
        frame->RepaintNow();
    }
}

EngineResult CVeskView::RunEngineStep(const std::function<EngineResult()>& work) {
    CArchiveEngine& engine = GetEngine();
    // Set by the stop function, on this thread, while the step runs.
    bool stopAsked = false;
    const EngineResult result = CBackgroundStep::Run(work, [&engine, &stopAsked] {
        stopAsked = true;
        // Two flags are set because they serve different readers: the engine polls its own to
        // break off early, while stopAsked survives the engine clearing that flag.
        engine.m_bStopRequested = 1;
    });
    // A stop asked for just before the engine cleared its flag, or after its
    // last chunk, still ends the run here.
    return stopAsked && CarriesTheRunOn(result) ? EngineResult::Stopped : result;
}

BOOL CVeskView::FlushStep(const std::string& path) {
    bool stopAsked = false;
    const bool flushed =
        CBackgroundStep::Run([&path] { return platform::SyncFileAndDirectory(path); },
                             [&stopAsked] { stopAsked = true; });
    // Checked before stopAsked, so a failed flush is thrown even when the user also asked to stop.
    if (!flushed) {
        throw platform::FileError(path,
                                  "could not be flushed to its disk; do not take the disk out");
    }
    return stopAsked ? FALSE : TRUE;
}

void CVeskView::OnUpdateFileUnpack(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bArchiveLoaded != 0);
}

void CVeskView::OnResetRegistry() {
    if (ISettingsOwner* owner = GetSettingsOwner()) {
        owner->ResetSettings();
    }
    AfxMessageBox("Your registry settings have been reset.", MB_OK | MB_ICONINFORMATION);
}
