#include "dialogs/NextDiskDlg.h"

#include "dialogs/FolderDlg.h"
#include "dialogs/PathParts.h"
#include "res/DialogIds.h"

#include <utility>

CNextDiskDlg::CNextDiskDlg(CWnd* pParentWnd) : CDialog(IDD_NEXT_DISK, pParentWnd) {
    OnCommand(IDC_NEXT_BROWSE, this, &CNextDiskDlg::OnBrowse);
    OnCommand(IDC_NEXT_LOST, this, &CNextDiskDlg::OnLost);
}

CNextDiskDlg::~CNextDiskDlg() {
    // The window may outlive the dialog object: its timer must not call back.
    m_timer.Stop();
}

void CNextDiskDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NEXT_PATH, m_strPath);
    DDX_Text(pDX, IDC_NEXT_PIECE_NAME, m_strPieceName);
}

BOOL CNextDiskDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    if (!m_bRecoverable) {
        GetDlgItem(IDC_NEXT_LOST)->ShowWindow(SW_HIDE);
    }
    if (m_findPiece) {
        // Disks already in when the dialog opened were looked at by the caller;
        // the volumes mounted then are noted without keeping the dialog waiting.
        m_volumes.Start<platform::VolumeWatch>(
            [] { return platform::VolumeWatch(); },
            [this](platform::VolumeWatch now) { m_watch = std::move(now); });
    }
    if (m_findPiece) {
        m_timer.Start(*this, 1000, [this] { CheckNewVolumes(); });
    }
    return result;
}

void CNextDiskDlg::CheckNewVolumes() {
    if (!m_findPiece || m_volumes.IsRunning()) {
        return;
    }
    using Look = std::pair<bool, platform::VolumeWatch>;
    m_volumes.Start<Look>(
        [watch = m_watch] {
            const bool appeared = !watch.AppearedRemovable().empty();
            return Look(appeared, platform::VolumeWatch());
        },
        [this](Look look) { TakeNewVolumes(look.first, std::move(look.second)); });
}

void CNextDiskDlg::TakeNewVolumes(bool appeared, platform::VolumeWatch now) {
    if (!appeared || !m_findPiece) {
        return;
    }
    m_watch = std::move(now); // each disk put in is looked at once
    const std::string found = m_findPiece();
    CWnd* field = GetDlgItem(IDC_NEXT_PATH);
    if (found.empty() || field == nullptr || field->GetWindowText() == found) {
        return;
    }
    field->SetWindowText(found);
    if (m_onFound) {
        m_onFound(found);
    }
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

void CNextDiskDlg::OnLost() {
    EndDialog(IDC_NEXT_LOST);
}
