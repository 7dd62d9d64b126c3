// The Settings command: the memory limit and the two saving options.
#include "app/VeskView.h"

#include "app/SettingsOwner.h"
#include "app/VeskDoc.h"
#include "app/VeskSettings.h"
#include "dialogs/SettingsDlg.h"

void CVeskView::OnSettings() {
    CVeskSettings& settings = GetSettingsOwner()->Settings();
    CArchiveEngine& engine = GetEngine();
    CSettingsDlg dialog;
    dialog.m_nMemoryChoice = engine.m_nMemoryIndex;
    dialog.m_bSaveOnExit = settings.m_bSaveSettings;
    dialog.m_bSaveWindow = settings.m_bSaveWindowSettings;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // The limit holds from the next engine operation on; the saving options
    // when the main window closes.
    const int choice = dialog.m_nMemoryChoice;
    engine.m_nMemoryIndex = static_cast<std::uint16_t>(choice);
    engine.m_nBufferLimit = CVeskDoc::BufferLimitOf(choice);
    settings.m_nMaxMemory = choice;
    settings.m_bSaveSettings = dialog.m_bSaveOnExit != 0 ? 1 : 0;
    settings.m_bSaveWindowSettings = dialog.m_bSaveWindow;
}
