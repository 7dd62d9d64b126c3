#include "dialogs/FolderDlg.h"

#include "res/DialogIds.h"

CFolderDlg::CFolderDlg(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                       DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd) {}

CFolderDlg::~CFolderDlg() = default;

BOOL CFolderDlg::OnInitDialog() {
    CFileDialog::OnInitDialog();
    for (int id : {IDC_FOLDER_FILES, IDC_FOLDER_TYPES, IDC_FOLDER_NAME, IDC_FOLDER_TYPE_LABEL,
                   IDC_FOLDER_NAME_LABEL}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    GetDlgItem(IDC_FOLDER_NAME)->SetWindowText("Buffer");
    GetDlgItem(IDC_FOLDER_DIRECTORIES)->SetFocus();
    return TRUE;
}
