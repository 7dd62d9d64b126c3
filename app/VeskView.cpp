#include "app/VeskView.h"

#include "app/ProgressDisplay.h"
#include "app/SettingsOwner.h"
#include "app/VeskDoc.h"

#include "res/ResourceIds.h"

#include "framework/AfxMessageBox.h"
#include "framework/FrameWnd.h"
#include "framework/WinApp.h"

namespace {

struct Column {
    const char* heading;
    int width;
};
constexpr Column kColumns[] = {{"Filename", 200}, {"Description", 200}};

// Rows carry state image 1; the list has no state images, so it shows nothing.
constexpr UINT kRowState = INDEXTOSTATEIMAGEMASK(1);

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
    cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS;
    return CListView::PreCreateWindow(cs);
}

void CVeskView::OnInitialUpdate() {
    CListCtrl& list = GetListCtrl();
    if (list.GetColumnCount() == 0) {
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
    if (CVeskDoc* doc = GetDocument(); doc != nullptr && doc->m_bJustOpened == 1) {
        m_bArchiveLoaded = 1;
        doc->m_bJustOpened = 0;
    }
    FillList();
}

void CVeskView::FillList() {
    CListCtrl& list = GetListCtrl();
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
    if (engine.m_nFormat != DescriptionFormat::Text &&
        engine.m_nFormat != DescriptionFormat::Binary) {
        return;
    }
    // The engine keeps the count equal to the number of names; never read past either.
    for (std::uint32_t i = 0; i < engine.m_nPieceCount && i < engine.m_pieces.size(); ++i) {
        list.InsertItem(LVIF_TEXT | LVIF_STATE, static_cast<int>(i + 1), engine.m_pieces[i],
                        kRowState, LVIS_STATEIMAGEMASK);
    }
}

CVeskDoc* CVeskView::GetDocument() const {
    return dynamic_cast<CVeskDoc*>(CListView::GetDocument());
}

CArchiveEngine& CVeskView::GetEngine() const {
    return GetDocument()->m_engine;
}

CFrameWnd* CVeskView::GetMainFrame() {
    CWinApp* app = AfxGetThread();
    return app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
}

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

void CVeskView::RepaintMainWindow() {
    if (CFrameWnd* frame = GetMainFrame()) {
        frame->InvalidateRect(nullptr, TRUE);
        frame->UpdateWindow();
    }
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
