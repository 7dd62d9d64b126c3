// The file dialog's part that talks to no window system: the filter, the
// flags and their questions, the names of the chosen file, where a dialog
// opens and the old-style dialog. The halves run the dialog itself and name
// paths as their file system does.
#include "framework/FileDialog.h"

#include "framework/AfxMessageBox.h"
#include "framework/DialogTemplate.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"

#include "platform/Path.h"

using platform::FileNameOf;

namespace {

// One folder shared by all file dialogs in the process; being local to the function, it is
// constructed on first use.
std::string& ChosenFolderStore() {
    static std::string folder;
    return folder;
}

} // namespace

// Both conditions count: OFN_ENABLETEMPLATE together with OFN_EXPLORER is still the newer style.
bool CFileDialog::IsOldStyle(DWORD flags) {
    return (flags & OFN_ENABLETEMPLATE) && !(flags & OFN_EXPLORER);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd),
      m_filters(ParseFilter(lpszFilter)) {
    // OFN_EXPLORER is added whatever the caller passes. To get the old-style dialog, a caller must
    // clear it in m_ofn.Flags after construction and before DoModal.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt != nullptr) {
        m_ofn.lpstrDefExt = lpszDefExt;
    }
    if (lpszFileName != nullptr) {
        m_ofn.lpstrFile = lpszFileName;
    }
}

CFileDialog::~CFileDialog() {
    Detach();
}

// Cuts the text at each '|' and then pairs the parts. "A|*.a|B|*.b||" gives A, *.a, B, *.b and one
// empty part; the empty part has no partner, so two pairs result. A null filter gives none.
std::vector<std::pair<std::string, std::string>> CFileDialog::ParseFilter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = filter; *p != '\0'; ++p) {
        if (*p == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    // Keeps a last pattern that has no closing '|', so "A|*.a" is still one pair.
    if (!current.empty()) {
        parts.push_back(current);
    }
    // A label left without a pattern is dropped, and a pair of two empty parts ends the list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) {
            break;
        }
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

BOOL CFileDialog::OnInitDialog() {
    return TRUE;
}

void CFileDialog::ProposeStartFolder(const std::string& folder) {
    m_ofn.lpstrInitialDir = folder;
}

std::string CFileDialog::StartFolder() const {
    // Each candidate is checked on disk at the time of the call, so a folder deleted since it was
    // proposed or chosen falls through to the next.
    std::string folder = ExistingFolder(m_ofn.lpstrInitialDir);
    // A relative lpstrFile is passed over: made absolute, it would usually lead to the current
    // folder and hide the last chosen one.
    if (folder.empty() && !m_ofn.lpstrFile.empty() && IsAbsolutePath(m_ofn.lpstrFile)) {
        folder = ExistingFolder(FolderOfPath(m_ofn.lpstrFile));
    }
    if (folder.empty()) {
        folder = ExistingFolder(ChosenFolderStore());
    }
    if (folder.empty()) {
        folder = CurrentFolder();
    }
    return folder;
}

void CFileDialog::ForgetChosenFolder() {
    ChosenFolderStore().clear();
}

void CFileDialog::RememberChoice() const {
    // Reads lpstrFile, so it may be called only after OK, once the chosen path is stored there.
    ChosenFolderStore() = FolderOfPath(m_ofn.lpstrFile);
}

std::string CFileDialog::GetFileName() const {
    return FileNameOf(m_ofn.lpstrFile);
}

std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    // The last dot divides title from extension, here and in GetFileExt: "map.tar.gz" has the
    // title "map.tar" and the extension "gz". Without a dot the whole name is the title and the
    // extension is empty.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::Resolve(const std::string& dir, const std::string& typed) const {
    std::string result = PathIn(dir, typed);
    // Only the file name is searched for a dot, not the folders: with the default "txt",
    // "/v1.2/map" becomes "/v1.2/map.txt". Any dot in the name counts, so "map.old" stays as it
    // is.
    if (!m_ofn.lpstrDefExt.empty() && FileNameOf(result).find('.') == std::string::npos) {
        std::string ext = m_ofn.lpstrDefExt;
        // The default extension may be given as "txt" or ".txt"; dropping the dot avoids
        // "map..txt".
        if (ext.front() == '.') {
            ext.erase(0, 1);
        }
        result += "." + ext;
    }
    return result;
}

bool CFileDialog::Accepts(const std::string& path) {
    // IsFilePath is false for a folder as well, so naming a folder is refused here too. This check
    // does not look at the dialog's kind and applies to saving as well as opening.
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !IsFilePath(path)) {
        AfxShowMessageBox(GetSafeHwnd(),
                          FileNameOf(path) +
                              "\nFile not found.\nPlease verify the correct file name was given.",
                          m_ofn.lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Asked only when saving. Answering No returns false, and DoModal then shows the dialog again
    // for another name.
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && PathExists(path)) {
        const int answer =
            AfxShowMessageBox(GetSafeHwnd(), path + " already exists.\nDo you want to replace it?",
                              m_ofn.lpstrTitle, MB_YESNO | MB_ICONEXCLAMATION);
        return answer == IDYES;
    }
    return true;
}

UINT CFileDialog::OldStyleTemplate() const {
    // lpTemplateName may hold a small number in place of an address. IS_INTRESOURCE tells them
    // apart by the bits above the lowest 16, so a real string is never taken for an id. A result
    // of 0 makes DoModal use the QFileDialog.
    if (!IsOldStyle(m_ofn.Flags) || m_ofn.lpTemplateName == nullptr ||
        !IS_INTRESOURCE(m_ofn.lpTemplateName)) {
        return 0;
    }
    const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(m_ofn.lpTemplateName));
    return FindDialogTemplate(id) != nullptr ? static_cast<UINT>(id) : 0;
}

CTestSeam::FileDialogCall CFileDialog::SeamCall() const {
    CTestSeam::FileDialogCall call;
    call.bOpen = m_bOpenFileDialog != FALSE;
    call.title = m_ofn.lpstrTitle;
    call.flags = m_ofn.Flags;
    call.filters = m_filters;
    call.initialName = m_ofn.lpstrFile;
    call.defaultExt = m_ofn.lpstrDefExt;
    call.initialDir = m_ofn.lpstrInitialDir;
    // The folder the dialog really opens in; initialDir above is only the proposal, which may not
    // exist.
    call.startDir = StartFolder();
    if (m_ofn.lpTemplateName != nullptr) {
        // A number is written in decimal, so MAKEINTRESOURCE(200) is recorded as "200". It must
        // not be read as a string, since it does not point to one.
        call.templateName =
            IS_INTRESOURCE(m_ofn.lpTemplateName)
                ? std::to_string(reinterpret_cast<std::uintptr_t>(m_ofn.lpTemplateName))
                : std::string(m_ofn.lpTemplateName);
    }
    return call;
}

int CFileDialog::DoModalOldStyle(UINT nIDTemplate) {
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        seam.RecordFileDialog(SeamCall()); // names the template as given: its number
    }
    COldStyleFileDialog dialog(*this, nIDTemplate, m_pParentWnd);
    const int result = dialog.DoModal();
    Detach();
    // Nothing here copies the chosen path. RememberChoice reads m_ofn.lpstrFile, so the old-style
    // dialog, which is given this object, has to store the path there before it returns IDOK.
    if (result == IDOK) {
        RememberChoice();
    }
    return result;
}
