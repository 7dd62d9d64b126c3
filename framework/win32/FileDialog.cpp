/*
 * Runs the open and save dialogs and holds the path helpers they rely on. DoModal first sets aside
 * the old-style template case, then takes its answer either from the test seam or from the
 * system's own dialog. Both ways meet at the end, where an OK alone stores the chosen path in
 * m_ofn.lpstrFile and has it remembered. The helpers turn names into full paths and ask the file
 * system for attributes, without opening a file.
 */
#include "framework/FileDialog.h"

#include "framework/ModalState.h"
#include "framework/TestSeam.h"

#include "platform/Path.h"

#include "framework/win32/Win32.h"

using platform::FileNameOf;

namespace {

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The filter as the system takes it: label, NUL, pattern, NUL, ..., NUL.
std::wstring SystemFilter(const std::vector<std::pair<std::string, std::string>>& filters) {
    // The pair "Text", "*.txt" becomes Text NUL *.txt NUL NUL. The NULs are pushed one by one
    // because appending a string literal would stop at its first NUL.
    std::wstring text;
    for (const auto& [label, pattern] : filters) {
        text += win32::Wide(label);
        text.push_back(L'\0');
        text += win32::Wide(pattern);
        text.push_back(L'\0');
    }
    text.push_back(L'\0');
    return text;
}

} // namespace

std::string CFileDialog::ExistingFolder(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::string full = win32::FullPath(path);
    return IsFolder(full) ? full : std::string();
}

bool CFileDialog::IsAbsolutePath(const std::string& path) {
    // "C:\a" and "\\server" count as absolute; "C:a" and "\a" do not, since they still lean on a
    // current folder or drive.
    return (path.size() >= 3 && path[1] == ':' && platform::IsSeparator(path[2])) ||
           (path.size() >= 2 && platform::IsSeparator(path[0]) && platform::IsSeparator(path[1]));
}

std::string CFileDialog::FolderOfPath(const std::string& path) {
    return platform::FolderOf(win32::FullPath(path));
}

std::string CFileDialog::CurrentFolder() {
    return win32::FullPath(".");
}

std::string CFileDialog::PathIn(const std::string& dir, const std::string& typed) {
    return win32::FullPath(IsAbsolutePath(typed) ? typed : platform::JoinPath(dir, typed));
}

bool CFileDialog::IsFilePath(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CFileDialog::PathExists(const std::string& path) {
    return GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int CFileDialog::DoModal() {
    if (const UINT nIDTemplate = OldStyleTemplate()) {
        return DoModalOldStyle(nIDTemplate);
    }
    if (m_ofn.lpstrTitle.empty()) {
        m_ofn.lpstrTitle = m_bOpenFileDialog ? "Open" : "Save As";
    }
    CTestSeam& seam = CTestSeam::Get();
    int result = IDCANCEL;
    std::string chosen;
    if (seam.IsEnabled()) {
        OnInitDialog();
        const CTestSeam::FileDialogCall call = SeamCall();
        CTestSeam::FileDialogAnswer answer;
        // When the seam has no answer to give, result keeps IDCANCEL and the dialog ends as if
        // cancelled. An OK with an empty or unaccepted name is turned into a cancel too, but only
        // the empty name is reported as a failure.
        if (seam.TakeFileDialog(call, answer)) {
            result = answer.result;
            if (result == IDOK) {
                chosen = Resolve(call.startDir, answer.typedName);
                if (answer.typedName.empty() || !Accepts(chosen)) {
                    if (answer.typedName.empty()) {
                        seam.Fail("a file dialog ended with OK but no name");
                    }
                    result = IDCANCEL;
                }
            }
        }
    } else {
        const std::wstring filter = SystemFilter(m_filters);
        const std::wstring title = win32::Wide(m_ofn.lpstrTitle);
        const std::wstring start = win32::Wide(StartFolder());
        std::string ext = m_ofn.lpstrDefExt;
        // The system puts in the dot itself, so ".txt" is handed over as "txt".
        if (!ext.empty() && ext.front() == '.') {
            ext.erase(0, 1);
        }
        const std::wstring defExt = win32::Wide(ext);
        // This buffer goes both ways: it brings the suggested name in and takes the chosen path
        // out. The NULs it is filled with end the suggested name, and the result is read up to its
        // first NUL.
        std::wstring file(32768, L'\0');
        const std::wstring initial = win32::Wide(FileNameOf(m_ofn.lpstrFile));
        std::copy(initial.begin(), initial.end(), file.begin());
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : GetActiveWindow();
        ofn.lpstrFilter = m_filters.empty() ? nullptr : filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrInitialDir = start.c_str();
        ofn.lpstrTitle = title.c_str();
        ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
        // The system asks its own questions for these flags; the folder of the
        // process stays as it was.
        ofn.Flags =
            (m_ofn.Flags & ~(OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLEHOOK)) |
            OFN_NOCHANGEDIR;
        // The scope lives until the end of this block, so the modal state spans the whole time the
        // system's dialog is up.
        const CModalState::Scope modal;
        const BOOL ok = m_bOpenFileDialog ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
        if (ok) {
            chosen = win32::Narrow(file.c_str());
            result = IDOK;
        }
    }
    if (result == IDOK) {
        m_ofn.lpstrFile = chosen;
        RememberChoice();
    }
    return result;
}
