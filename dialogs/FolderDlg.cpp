#include "dialogs/FolderDlg.h"

#include "framework/ComboBox.h"
#include "platform/DriveRoots.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// Whether path is dir or lies below it; a root ("/", "C:\") ends in its separator.
bool IsUnder(const std::string& path, const std::string& dir) {
    if (dir.empty() || path.compare(0, dir.size(), dir) != 0) {
        return false;
    }
    return path.size() == dir.size() || platform::IsSeparator(dir.back()) ||
           platform::IsSeparator(path[dir.size()]);
}

} // namespace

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
    ListVolumes({});
    m_volumes.Start<std::vector<platform::Volume>>(
        [] { return platform::MountedVolumes::Mounted(); },
        [this](std::vector<platform::Volume> volumes) { ListVolumes(volumes); });
    GetDlgItem(IDC_FOLDER_DIRECTORIES)->SetFocus();
    return TRUE;
}

void CFolderDlg::ListVolumes(const std::vector<platform::Volume>& volumes) {
    auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_FOLDER_DRIVES));
    if (drives == nullptr || drives->GetSafeHwnd() == nullptr) {
        return;
    }
    drives->ResetContent();
    // The roots first: the file system's on POSIX, the drive letters on Windows.
    const std::vector<std::string> roots = platform::DriveRoots();
    for (const std::string& root : roots) {
        drives->AddString(root);
    }
    std::map<std::string, std::string> names;
    for (const platform::Volume& volume : platform::MountedVolumes::ToPickFrom(volumes)) {
        if (std::find(roots.begin(), roots.end(), volume.mountPoint) == roots.end()) {
            drives->AddString(volume.mountPoint);
        }
        if (volume.removable) {
            // By its label and mount point; the item's own text stays the
            // mount point, which choosing it opens.
            names[volume.mountPoint] = volume.DisplayName() + " (" + volume.mountPoint + ")";
        }
    }
    drives->ShowItemsAs(std::move(names));
    // The drive of the open directory: the longest mount point above it.
    const std::string open = GetDlgItem(IDC_FOLDER_PATH)->GetWindowText();
    int best = CB_ERR;
    std::size_t bestLength = 0;
    for (int i = 0; i < drives->GetCount(); ++i) {
        const std::string drive = drives->GetLBText(i);
        if (IsUnder(open, drive) && drive.size() >= bestLength) {
            best = i;
            bestLength = drive.size();
        }
    }
    drives->SetCurSel(best);
}
