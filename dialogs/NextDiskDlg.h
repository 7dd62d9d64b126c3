#pragma once

#include "framework/Dialog.h"
#include "platform/VolumeWatch.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

// Asks for the disk or the directory that holds the next piece file. The
// caller sets both members before DoModal and reads m_strPath after IDOK.
//
// While the dialog is open it watches for disks put in: once a second it
// looks whether a removable volume was mounted since it last looked, and when
// one was, asks m_findPiece where the piece is; a folder found there replaces
// the path field and is handed to m_onFound (the caller says so in the status
// bar). The user still confirms with OK.
class CNextDiskDlg : public CDialog {
public:
    explicit CNextDiskDlg(CWnd* pParentWnd = nullptr);
    ~CNextDiskDlg() override;

    std::string m_strPath;      // the directory in which to look for the piece
    std::string m_strPieceName; // the piece file asked for, shown read-only
    // The folder on a removable volume that holds the piece, or "". Unset: no watching.
    std::function<std::string()> m_findPiece;
    // Told the folder the watch put into the path field.
    std::function<void(const std::string&)> m_onFound;

    // The watch's check, made by the timer each second; tests call it directly.
    void CheckNewVolumes();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // "...": the folder picker, opened at the folder the path field shows
    // when that exists; its directory replaces the field.
    void OnBrowse();

    platform::VolumeWatch m_watch;
    QPointer<QTimer> m_timer; // owned by the dialog's window
};
