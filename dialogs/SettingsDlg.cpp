/*
 * Moves the settings between the caller's members and the controls. The memory list's index goes
 * through DoDataExchange, while the check boxes are set in OnInitDialog and read by their click
 * handlers. A clicked box therefore changes its member at once, even if the dialog is then
 * cancelled.
 */
#include "dialogs/SettingsDlg.h"

#include "res/DialogIds.h"

namespace {

// What is typed into the list's prefix search for each choice; the search
// starts after item 0, so an unknown choice lands on the 2 MB item.
const char* MemorySearchText(int nMemoryChoice) {
    switch (nMemoryChoice) {
    case 0:
        return "1024k (1 Meg)";
    case 1:
        return "2048k (2 Megs)";
    case 2:
        return "4096k (4 Megs)";
    case 3:
        return "8192k (8 Megs";
    case 4:
        return "16384k (16 Megs)";
    default:
        return "2048k (2 Megs)";
    }
}

} // namespace

CSettingsDlg::CSettingsDlg() : CDialog(IDD_SETTINGS) {
    OnCommand(IDC_SAVE_WINDOW, this, &CSettingsDlg::OnSaveWindow);
    OnCommand(IDC_SAVE_ON_EXIT, this, &CSettingsDlg::OnSaveOnExit);
}

CSettingsDlg::~CSettingsDlg() = default;

void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MEMORY, m_comboMemory);
    DDX_CBIndex(pDX, IDC_MEMORY, m_nMemoryChoice);
}

BOOL CSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A choice of -1, the member's initial value, searches for the 2048k text.
    m_comboMemory.SendMessage(CB_SELECTSTRING, 0,
                              reinterpret_cast<LPARAM>(MemorySearchText(m_nMemoryChoice)));
    GetDlgItem(IDC_SAVE_ON_EXIT)->SendMessage(BM_SETCHECK, static_cast<WPARAM>(m_bSaveOnExit));
    GetDlgItem(IDC_SAVE_WINDOW)->SendMessage(BM_SETCHECK, static_cast<WPARAM>(m_bSaveWindow));
    return TRUE;
}

int CSettingsDlg::IsChecked(int nID) const {
    // The state also carries pushed and focus bits, so only the check bit counts: 9 (checked with
    // focus) gives 1, 8 gives 0.
    return (GetDlgItem(nID)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0 ? 1 : 0;
}

void CSettingsDlg::OnSaveWindow() {
    m_bSaveWindow = IsChecked(IDC_SAVE_WINDOW);
}

void CSettingsDlg::OnSaveOnExit() {
    m_bSaveOnExit = IsChecked(IDC_SAVE_ON_EXIT);
}
