#pragma once

#include "framework/BackgroundQuery.h"
#include "framework/FileDialog.h"
#include "platform/MountedVolumes.h"

#include <vector>

// Chooses a directory with the old-style file dialog on the folder template:
// every file control is hidden and the hidden file name is "Buffer", so OK
// leaves the open directory's path plus "/Buffer" in m_ofn.lpstrFile. The
// caller clears OFN_EXPLORER and names the template (IDD_FOLDER) before
// DoModal; nothing is ever written to Buffer. The drives list offers the
// mounted volumes, each stick or card by its label and mount point; they are
// read on a thread of their own and fill the list when they come, so that
// the dialog answers meanwhile (the roots are there from the start: the
// file system's on POSIX, every drive letter's on Windows).
class CFolderDlg : public CFileDialog {
public:
    CFolderDlg(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
               const char* lpszFileName = nullptr,
               DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
               const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    ~CFolderDlg() override;

    BOOL OnInitDialog() override;

    // True until the mounted volumes have been put in the drives list.
    bool IsListingVolumes() const { return m_volumes.IsRunning(); }

private:
    // The drives list: the roots and every mounted volume, removable ones
    // shown by label and mount point (platform::MountedVolumes).
    void ListVolumes(const std::vector<platform::Volume>& volumes);

    CBackgroundQuery m_volumes;
};
