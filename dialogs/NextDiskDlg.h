#pragma once

#include "framework/Dialog.h"

#include <string>

// Asks for the disk or the directory that holds the next piece file. The
// caller sets both members before DoModal and reads m_strPath after IDOK.
class CNextDiskDlg : public CDialog {
public:
    explicit CNextDiskDlg(CWnd* pParentWnd = nullptr);
    ~CNextDiskDlg() override;

    std::string m_strPath;      // the directory in which to look for the piece
    std::string m_strPieceName; // the piece file asked for, shown read-only

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // "...": the folder picker, opened at the folder the path field shows
    // when that exists; its directory replaces the field.
    void OnBrowse();
};
