/*
 * Fills and runs a dialog for browsing folders: an indented list of directories, a combo box of
 * drive roots and a text field with the current path. OpenDirectory is the centre: it makes a path
 * absolute, keeps it in m_strCurrentDir and rebuilds the list along with m_rowPaths, which holds
 * the full path of each list row under the same index. OnInitDialog must fill the drive combo
 * before its first OpenDirectory call, because that call looks up and selects the matching drive
 * there. Later notifications come in through OnControlNotify, and a newly chosen drive leads back
 * to OpenDirectory.
 */
#include "framework/OldStyleFileDialog.h"

#include "framework/ComboBox.h"
#include "framework/FileDialog.h"
#include "framework/ListBox.h"

#include "platform/Path.h"

#include "framework/win32/Win32.h"

#include <algorithm>
#include <sstream>

// Our own layout of the old dialog on its template: the directory list shows
// each folder of the path one step further in (by blanks, not pictures), the
// drives are the system's drive letters.

namespace {

constexpr int kDirectoryPath = 1088;
constexpr int kDirectories = 1121;
constexpr int kDrives = 1137;

// An empty path stands for the current directory. If the system cannot resolve the path, it comes
// back as it was given.
std::string CleanAbsolute(const std::string& path) {
    const std::wstring wide = win32::Wide(path.empty() ? std::string(".") : path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    // The first call returned the size with the terminating zero, this one returns the length
    // without it, so the resize drops the terminator.
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    // A folder keeps no separator at its end, a drive's root keeps its own.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        // With the limit of three characters "C:\Temp\" becomes "C:\Temp", while "C:\" stays
        // whole.
        full.pop_back();
    }
    return win32::Narrow(full);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    // The value for a failed query has every bit set, so without the first test a missing path
    // would pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The directory itself and every directory above it, from the drive's root down.
std::vector<std::string> Components(const std::string& dir) {
    std::vector<std::string> paths;
    const std::size_t root = platform::RootLength(dir);
    paths.push_back(dir.substr(0, root));
    std::size_t start = root;
    // Each entry is a whole path, not a bare name: with a root length of 3, "C:\Work\Docs" gives
    // "C:\", "C:\Work" and "C:\Work\Docs". For a bare root the loop does not run and the root is
    // the only entry.
    while (start < dir.size()) {
        std::size_t end = dir.find('\\', start);
        if (end == std::string::npos) {
            end = dir.size();
        }
        paths.push_back(dir.substr(0, end));
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> SubFolders(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(win32::Wide(platform::JoinPath(dir, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // A folder that cannot be searched looks the same to the caller as one without subfolders.
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
            names.push_back(win32::Narrow(name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search returns names in the file system's order, so they are sorted here, without regard
    // to case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return _stricmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

} // namespace

COldStyleFileDialog::COldStyleFileDialog(CFileDialog& fileDialog, UINT nIDTemplate,
                                         CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_fileDialog(fileDialog) {}

COldStyleFileDialog::~COldStyleFileDialog() = default;

std::vector<std::string> COldStyleFileDialog::DrivesFromMountTable(const std::string& table) {
    // Windows has drive letters for mount points: the table lists one root a line.
    std::vector<std::string> drives;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            drives.push_back(line);
        }
    }
    return drives;
}

std::string COldStyleFileDialog::StartDirectory() const {
    return CleanAbsolute(m_fileDialog.StartFolder());
}

BOOL COldStyleFileDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowNameAndFlags();
    wchar_t roots[512] = {};
    const DWORD length = GetLogicalDriveStringsW(511, roots);
    std::string table;
    // The system writes the roots one after another, each with its own zero, and a further zero at
    // the end. For "C:\" the pointer moves on by four characters, the text and its zero.
    for (const wchar_t* p = roots; p < roots + length && *p != L'\0'; p += wcslen(p) + 1) {
        table += win32::Narrow(p) + "\n";
    }
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    for (const std::string& drive : DrivesFromMountTable(table)) {
        drives->AddString(drive);
    }
    OpenDirectory(StartDirectory());
    // The file dialog's own initialisation, on this window.
    m_fileDialog.Attach(GetSafeHwnd(), false);
    // Comes after the attach, so that this initialisation already has a window to work on.
    m_fileDialog.OnInitDialog();
    return TRUE;
}

void COldStyleFileDialog::OpenDirectory(const std::string& path) {
    m_strCurrentDir = CleanAbsolute(path);
    GetDlgItem(kDirectoryPath)->SetWindowText(m_strCurrentDir);
    auto* directories = static_cast<CListBox*>(GetDlgItem(kDirectories));
    directories->ResetContent();
    // Cleared together with the list box; from here on every inserted row also adds one path,
    // which keeps the two indexes equal.
    m_rowPaths.clear();
    std::size_t level = 0;
    for (const std::string& component : Components(m_strCurrentDir)) {
        const std::string name = level == 0 ? component : platform::FileNameOf(component);
        // The level is raised after its use: the root gets no blanks, the next folder two, the one
        // below it four.
        directories->InsertString(-1, std::string(2 * level++, ' ') + name);
        m_rowPaths.push_back(component);
    }
    // Taken before the subfolders are added, so the selection lands on the open directory and not
    // on the last row.
    const int currentRow = static_cast<int>(m_rowPaths.size()) - 1;
    for (const std::string& name : SubFolders(m_strCurrentDir)) {
        // The level now stands one past the open directory, so all its subfolders share the next
        // indentation.
        directories->InsertString(-1, std::string(2 * level, ' ') + name);
        m_rowPaths.push_back(platform::JoinPath(m_strCurrentDir, name));
    }
    directories->SetCurSel(currentRow);
    // The drive that holds the directory.
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    // Stays at CB_ERR when no drive fits, as with a network path, and SetCurSel then clears the
    // selection.
    int best = CB_ERR;
    for (int i = 0; i < drives->GetCount(); ++i) {
        const std::string drive = drives->GetLBText(i);
        // Only as many characters as the drive's text has are compared: "c:\" fits "C:\Work".
        if (_strnicmp(drive.c_str(), m_strCurrentDir.c_str(), drive.size()) == 0) {
            best = i;
        }
    }
    drives->SetCurSel(best);
}

BOOL COldStyleFileDialog::OnControlNotify(int nID, int nCode) {
    if (nID == kDirectories && nCode == LBN_DBLCLK) {
        OnDirectoryActivated(static_cast<CListBox*>(GetDlgItem(kDirectories))->GetCurSel());
        return TRUE;
    }
    if (nID == kDrives && nCode == CBN_SELCHANGE) {
        OnDriveChosen(static_cast<CComboBox*>(GetDlgItem(kDrives))->GetCurSel());
        return TRUE;
    }
    return FALSE;
}

bool COldStyleFileDialog::IsFocused(const CWnd& control) {
    return ::GetFocus() == control.GetSafeHwnd();
}

void COldStyleFileDialog::OnDriveChosen(int nIndex) {
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    const std::string drive = drives->GetLBText(nIndex);
    // A drive that is not ready fails the folder test. Reopening the current directory then also
    // puts the combo box back on the drive that is really shown.
    OpenDirectory(!drive.empty() && IsFolder(drive) ? drive : m_strCurrentDir);
}
