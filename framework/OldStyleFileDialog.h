#pragma once

#include "framework/Dialog.h"

#include <string>
#include <vector>

class CFileDialog;

// The old-style open and save dialog, built from the template the file
// dialog's parameter block names (OFN_ENABLETEMPLATE without OFN_EXPLORER).
// CFileDialog::DoModal runs it; while it is open the file dialog object is
// attached to its window, so that the file dialog's OnInitDialog can reach the
// controls by id.
//
// Controls, by the ids the old dialog uses: 1152 the file name, 1121 the
// directory list (the components of the open directory, from the root down,
// each one step further in than the one above and drawn as an open folder,
// then its subdirectories, one step further in than it and drawn as closed
// folders; a double-click opens the directory of that row),
// 1088 the open directory's path, 1137 the drives list (the root and the file
// systems mounted where removable disks appear; choosing one opens it), 1040
// read-only (hidden with OFN_HIDEREADONLY), 1038 help (shown with
// OFN_SHOWHELP). OK combines the open directory with the file name, asks the
// file dialog's questions (file must exist, replace an existing file) and
// leaves the full path in the parameter block's lpstrFile. Nothing is written
// to that file. OK while the directory list has the focus and another row is
// selected opens that row's directory instead, as Enter does in the list.
class COldStyleFileDialog : public CDialog {
public:
    COldStyleFileDialog(CFileDialog& fileDialog, UINT nIDTemplate, CWnd* pParentWnd);
    ~COldStyleFileDialog() override;

    // The directory open in the directory list.
    const std::string& GetCurrentDirectory() const { return m_strCurrentDir; }
    // Opens the directory: the list, the path text and the drive follow.
    void OpenDirectory(const std::string& path);

    // The mount points offered as drives, sorted, from the text of a mount
    // table such as /proc/self/mounts: the root, and whatever is mounted at or
    // under /media, /run/media or /mnt.
    static std::vector<std::string> DrivesFromMountTable(const std::string& table);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
#ifdef _WIN32
    BOOL OnControlNotify(int nID, int nCode) override;
#endif

private:
    void OnDirectoryActivated(int nRow);
    void OnDriveChosen(int nIndex);
    std::string StartDirectory() const;
    void ShowNameAndFlags();
    // Each half: whether the control has the keyboard focus.
    static bool IsFocused(const CWnd& control);

    CFileDialog& m_fileDialog;
    std::string m_strCurrentDir;
    // The directory each row of the directory list stands for, in list order.
    std::vector<std::string> m_rowPaths;
};
