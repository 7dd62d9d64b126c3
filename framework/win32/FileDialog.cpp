#include "framework/FileDialog.h"

#include "framework/AfxMessageBox.h"
#include "framework/DialogTemplate.h"
#include "framework/ModalState.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"

#include "platform/Path.h"

#include "framework/win32/Win32.h"

using platform::FileNameOf;

namespace {

bool IsOldStyle(DWORD flags) {
    return (flags & OFN_ENABLETEMPLATE) && !(flags & OFN_EXPLORER);
}

std::string& ChosenFolderStore() {
    static std::string folder;
    return folder;
}

std::string FullPath(const std::string& path) {
    const std::wstring wide = win32::Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    full.resize(got);
    return win32::Narrow(full);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && platform::IsSeparator(path[2])) ||
           (path.size() >= 2 && platform::IsSeparator(path[0]) && platform::IsSeparator(path[1]));
}

// An existing folder, absolute and clean; "" for anything else.
std::string ExistingFolder(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::string full = FullPath(path);
    return IsFolder(full) ? full : std::string();
}

// The filter as the system takes it: label, NUL, pattern, NUL, ..., NUL.
std::wstring SystemFilter(const std::vector<std::pair<std::string, std::string>>& filters) {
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

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd),
      m_filters(ParseFilter(lpszFilter)) {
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
    if (!current.empty()) {
        parts.push_back(current);
    }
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
    std::string folder = ExistingFolder(m_ofn.lpstrInitialDir);
    if (folder.empty() && !m_ofn.lpstrFile.empty() && IsAbsolute(m_ofn.lpstrFile)) {
        folder = ExistingFolder(platform::FolderOf(m_ofn.lpstrFile));
    }
    if (folder.empty()) {
        folder = ExistingFolder(ChosenFolderStore());
    }
    if (folder.empty()) {
        folder = FullPath(".");
    }
    return folder;
}

void CFileDialog::ForgetChosenFolder() {
    ChosenFolderStore().clear();
}

void CFileDialog::RememberChoice() const {
    ChosenFolderStore() = platform::FolderOf(FullPath(m_ofn.lpstrFile));
}

std::string CFileDialog::GetFileName() const {
    return FileNameOf(m_ofn.lpstrFile);
}

std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::Resolve(const std::string& dir, const std::string& typed) const {
    std::string result = FullPath(IsAbsolute(typed) ? typed : platform::JoinPath(dir, typed));
    if (!m_ofn.lpstrDefExt.empty() && FileNameOf(result).find('.') == std::string::npos) {
        std::string ext = m_ofn.lpstrDefExt;
        if (ext.front() == '.') {
            ext.erase(0, 1);
        }
        result += "." + ext;
    }
    return result;
}

bool CFileDialog::Accepts(const std::string& path) {
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
        AfxShowMessageBox(GetSafeHwnd(),
                          FileNameOf(path) +
                              "\nFile not found.\nPlease verify the correct file name was given.",
                          m_ofn.lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
        const int answer =
            AfxShowMessageBox(GetSafeHwnd(), path + " already exists.\nDo you want to replace it?",
                              m_ofn.lpstrTitle, MB_YESNO | MB_ICONEXCLAMATION);
        return answer == IDYES;
    }
    return true;
}

UINT CFileDialog::OldStyleTemplate() const {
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
    call.startDir = StartFolder();
    if (m_ofn.lpTemplateName != nullptr) {
        call.templateName =
            IS_INTRESOURCE(m_ofn.lpTemplateName)
                ? std::to_string(reinterpret_cast<std::uintptr_t>(m_ofn.lpTemplateName))
                : std::string(m_ofn.lpTemplateName);
    }
    return call;
}

// The old-style dialog is our own, built from the template in memory: Wine
// draws no old-style dialog from a template handed in.
int CFileDialog::DoModalOldStyle(UINT nIDTemplate) {
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        seam.RecordFileDialog(SeamCall()); // names the template as given: its number
    }
    COldStyleFileDialog dialog(*this, nIDTemplate, m_pParentWnd);
    const int result = dialog.DoModal();
    Detach();
    if (result == IDOK) {
        RememberChoice();
    }
    return result;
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
        if (!ext.empty() && ext.front() == '.') {
            ext.erase(0, 1);
        }
        const std::wstring defExt = win32::Wide(ext);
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
