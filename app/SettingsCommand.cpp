// The Settings command: the memory limit and the two saving options.
#include "app/VeskView.h"

#include "app/VeskDoc.h"
#include "dialogs/SettingsDlg.h"
#include "shell/MainFrame.h"

void CVeskView::OnSettings() {
    CMainFrame* frame = GetMainFrame();
    CArchiveEngine& engine = GetEngine();
    CSettingsDlg dialog;
    dialog.m_nMemoryChoice = engine.m_nMemoryIndex;
    dialog.m_bSaveOnExit = frame->m_bSaveSettings;
    dialog.m_bSaveWindow = frame->m_bSaveWindowSettings;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // The limit holds from the next engine operation on; the saving options
    // when the main window closes.
    const int choice = dialog.m_nMemoryChoice;
    engine.m_nMemoryIndex = static_cast<std::uint16_t>(choice);
    engine.m_nBufferLimit = CVeskDoc::BufferLimitOf(choice);
    frame->m_nMaxMemory = choice;
    frame->m_bSaveSettings = dialog.m_bSaveOnExit != 0 ? 1 : 0;
    frame->m_bSaveWindowSettings = dialog.m_bSaveWindow;
}
