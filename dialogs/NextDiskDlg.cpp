#include "dialogs/NextDiskDlg.h"

#include "dialogs/FolderDlg.h"
#include "dialogs/PathParts.h"
#include "res/DialogIds.h"

CNextDiskDlg::CNextDiskDlg(CWnd* pParentWnd) : CDialog(IDD_NEXT_DISK, pParentWnd) {
    OnCommand(IDC_NEXT_BROWSE, this, &CNextDiskDlg::OnBrowse);
}

CNextDiskDlg::~CNextDiskDlg() = default;

void CNextDiskDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NEXT_PATH, m_strPath);
    DDX_Text(pDX, IDC_NEXT_PIECE_NAME, m_strPieceName);
}

void CNextDiskDlg::OnBrowse() {
    CPathParts parts;
    CFolderDlg picker(FALSE, nullptr, nullptr,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE, nullptr, this);
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FOLDER);
    // The picker opens at the folder the field shows, when it exists, so the
    // user starts at the disk proposed rather than walking to it.
    picker.ProposeStartFolder(GetDlgItem(IDC_NEXT_PATH)->GetWindowText());
    // A cancelled picker has chosen nothing: the field keeps what it held.
    if (picker.DoModal() != IDOK) {
        return;
    }
    parts.SetPath(picker.m_ofn.lpstrFile);
    m_strPath = parts.m_strDirectory;
    UpdateData(FALSE);
}
