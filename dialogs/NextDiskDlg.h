#pragma once

#include "framework/BackgroundQuery.h"
#include "framework/Dialog.h"
#include "framework/IntervalTimer.h"
#include "platform/VolumeWatch.h"

#include <functional>
#include <string>

// Asks for the disk or the directory that holds the next piece file. The
// caller sets both members before DoModal and reads m_strPath after IDOK.
//
// While the dialog is open it watches for disks put in: once a second it
// looks whether a removable volume was mounted since it last looked, and when
// one was, asks m_findPiece where the piece is; a folder found there replaces
// the path field and is handed to m_onFound (the caller says so in the status
// bar). The user still confirms with OK. The mount table is read on a thread
// of its own and the answer comes back as an event: the dialog answers the
// user all the while, and a look still under way is not started again.
class CNextDiskDlg : public CDialog {
public:
    explicit CNextDiskDlg(CWnd* pParentWnd = nullptr);
    ~CNextDiskDlg() override;

    std::string m_strPath;      // the directory in which to look for the piece
    std::string m_strPieceName; // the piece file asked for, shown read-only
    // The archive has recovery data: the "Piece Lost" button is shown, and
    // DoModal gives IDC_NEXT_LOST when the user says the piece is lost.
    bool m_bRecoverable = false;
    // The folder on a removable volume that holds the piece, or "". Unset: no watching.
    std::function<std::string()> m_findPiece;
    // Told the folder the watch put into the path field.
    std::function<void(const std::string&)> m_onFound;

    // The watch's check, made by the timer each second; tests call it directly.
    // It starts the look and returns; IsCheckingVolumes() is true until its
    // answer has been taken (in the event loop).
    void CheckNewVolumes();
    bool IsCheckingVolumes() const { return m_volumes.IsRunning(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // "...": the folder picker, opened at the folder the path field shows
    // when that exists; its directory replaces the field.
    void OnBrowse();
    void OnLost();

    // The answer of a look: whether a removable volume appeared, and the
    // volumes mounted now.
    void TakeNewVolumes(bool appeared, platform::VolumeWatch now);

    // Noted when the dialog opens, off the interface thread.
    platform::VolumeWatch m_watch{std::vector<platform::Volume>()};
    CIntervalTimer m_timer;
    CBackgroundQuery m_volumes;
};
