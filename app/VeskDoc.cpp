/*
 * Loads description files into the document's engine and gives that engine its memory limit.
 * OnOpenDocument sets the title, reads through ReadDescription and leaves m_bJustOpened for the
 * view. ReadDescription turns a thrown file error into a box and a plain result, so its callers
 * need no handler for it.
 */
#include "app/VeskDoc.h"

#include "app/SettingsOwner.h"
#include "app/VeskSettings.h"
#include "engine/Presets.h"

#include "framework/AfxMessageBox.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include "platform/FileError.h"
#include "platform/Path.h"

CVeskDoc::CVeskDoc() = default;

CVeskDoc::~CVeskDoc() = default;

void CVeskDoc::Serialize(CArchive&) {}

BOOL CVeskDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

BOOL CVeskDoc::OnOpenDocument(const std::string& pathName) {
    m_engine.m_strDescriptionName = pathName;

    const std::size_t slash = pathName.find_last_of(platform::kPathSeparator);
    // A separator at position 0 does not count: with "/" as separator, "/d/a" is titled "a", but
    // "/a" keeps its full path.
    SetTitle(slash != std::string::npos && slash >= 1 ? pathName.substr(slash + 1) : pathName);

    // Other results, OpenFailed among them, still open the document.
    if (ReadDescription(pathName) == EngineResult::BlankArchive) {
        AfxMessageBox(kBlankArchiveText, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    m_bJustOpened = 1;
    if (CView* view = GetFirstView()) {
        if (CFrameWnd* frame = view->GetParentFrame()) {
            frame->SetMessageText("Reading Vesk Archive...");
        }
    }
    return TRUE;
}

EngineResult CVeskDoc::ReadDescription(const std::string& path) {
    try {
        return m_engine.ReadDescription(path);
    } catch (const platform::FileError& error) {
        // Started with the file or handed it by the desktop, no command is
        // there to tell it: the program says so and goes on.
        m_engine.m_nPieceCount = 0;
        // Count, list and opened path are cleared together, so nothing of a half-read description
        // stays.
        m_engine.m_pieces.clear();
        m_engine.m_strOpenedPath.clear();
        AfxMessageBox(error.Path() + "\n" + error.Reason() + "\n\n" + kUnreadableText,
                      MB_OK | MB_ICONSTOP);
        return EngineResult::OpenFailed;
    }
}

std::uint32_t CVeskDoc::BufferLimitOf(int nMaxMemory) {
    return engine::PresetOrFirst(engine::kMemoryLimits, nMaxMemory);
}

void CVeskDoc::ApplyMemorySetting() {
    // The cast gives null both without a main window and for one that owns no settings; either way
    // the view's frame is tried next.
    auto* owner =
        dynamic_cast<ISettingsOwner*>(AfxGetThread() ? AfxGetThread()->GetMainWnd() : nullptr);
    if (owner == nullptr) {
        // The view's first update may run before the frame is the main window.
        if (CView* view = GetFirstView()) {
            owner = dynamic_cast<ISettingsOwner*>(view->GetParentFrame());
        }
    }
    if (owner == nullptr) {
        // With no owner found, the engine keeps its present limit and index.
        return;
    }
    const int maxMemory = owner->Settings().m_nMaxMemory;
    m_engine.m_nBufferLimit = BufferLimitOf(maxMemory);
    m_engine.m_nMemoryIndex = static_cast<std::uint16_t>(maxMemory);
}
