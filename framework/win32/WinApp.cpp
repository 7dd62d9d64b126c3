#include "framework/WinApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/FileDialog.h"
#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"

#include "platform/MessageBox.h"

#include "framework/win32/Win32.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace {

CWinApp* g_app = nullptr;

// Input after which the menu and toolbar are brought up to date.
bool AsksForIdle(UINT message) {
    switch (message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
        return true;
    default:
        return false;
    }
}

// Settings in a profile file of the user's own: "<APPDATA>\<key>\<title>.ini"
// (the registry takes them later).
std::wstring ProfilePath(const std::string& key, const std::string& app) {
    wchar_t appData[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    std::wstring folder =
        length > 0 && length < MAX_PATH ? std::wstring(appData) : std::wstring(L".");
    folder += L"\\" + win32::Wide(key.empty() ? app : key);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + win32::Wide(app) + L".ini";
}

std::wstring ReadProfileText(const std::wstring& file, const std::string& section,
                             const std::string& entry, bool& found) {
    // A value that is not there reads as this marker, which no value holds.
    const wchar_t* missing = L"\x1\x2missing";
    std::wstring buffer(32768, L'\0');
    const DWORD got =
        GetPrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(), missing,
                                 buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(got);
    found = buffer != missing;
    return found ? buffer : std::wstring();
}

} // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

CWinApp::CWinApp(const char* lpszAppName) {
    g_app = this;
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
    }
    OnCommand(afx::kAppExitCommand, this, &CWinApp::OnAppExit);
}

CWinApp::~CWinApp() {
    m_templates.clear();
    if (g_app == this) {
        g_app = nullptr;
        platform::SetMessageBoxHandler({});
        // Waiting work was this application's.
        CModalState::ForgetWaitingWork();
    }
}

int CWinApp::Run(int argc, char** argv) {
    m_args.assign(argv, argv + argc);
    InitApplication();
    if (!InitInstance()) {
        m_templates.clear();
        return ExitInstance();
    }
    ScheduleIdle();
    MSG msg{};
    int code = 0;
    for (;;) {
        while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (m_bIdlePending) {
                OnIdle(0);
                continue;
            }
            WaitMessage();
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            code = got == 0 ? static_cast<int>(msg.wParam) : 1;
            break;
        }
        if (!win32::TranslateFrameAccelerator(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (AsksForIdle(msg.message)) {
            ScheduleIdle();
        }
    }
    const int exitCode = ExitInstance();
    m_templates.clear();
    return code != 0 ? code : exitCode;
}

void CWinApp::InitApplication() {
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
    AfxSetAppTitle(m_strAppName);
    // The engine's boxes become the application's, from whichever thread raises them.
    platform::SetMessageBoxHandler(&AfxShowEngineMessageBox);
    CInterfaceThread::Prepare();
    win32::RegisterClasses();
}

BOOL CWinApp::OnIdle(LONG) {
    m_bIdlePending = false;
    if (CBackgroundStep::IsRunning()) {
        return FALSE;
    }
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
        frame->OnUpdateCmdUI();
    }
    return FALSE;
}

// The message loop runs the pass once its queue is empty.
void CWinApp::ScheduleIdle() {
    if (!m_bIdlePending) {
        m_bIdlePending = true;
        if (HWND hWnd = win32::InterfaceWindow()) {
            PostMessageW(hWnd, WM_NULL, 0, 0);
        }
    }
}

void CWinApp::SetRegistryKey(const std::string& key) {
    m_strRegistryKey = key;
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
}

int CWinApp::GetProfileInt(const std::string& section, const std::string& entry,
                           int nDefault) const {
    bool found = false;
    const std::string text = win32::Narrow(
        ReadProfileText(ProfilePath(m_strRegistryKey, m_strAppName), section, entry, found));
    if (!found) {
        return nDefault;
    }
    // Stored as 32 bits: a value written unsigned reads back as the same bits.
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number < INT32_MIN || number > UINT32_MAX) {
        return nDefault;
    }
    return static_cast<int>(static_cast<std::uint32_t>(number));
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& def) const {
    bool found = false;
    const std::wstring text =
        ReadProfileText(ProfilePath(m_strRegistryKey, m_strAppName), section, entry, found);
    return found ? win32::Narrow(text) : def;
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int nValue) {
    return WriteProfileString(section, entry, std::to_string(nValue));
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry,
                                 const std::string& value) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(),
                                      win32::Wide(value).c_str(),
                                      ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}

BOOL CWinApp::RemoveProfileValue(const std::string& section, const std::string& entry) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(),
                                      nullptr, ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}

BOOL CWinApp::RemoveProfileSection(const std::string& section) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), nullptr, nullptr,
                                      ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate) {
    m_templates.push_back(std::move(pTemplate));
}

CSingleDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (std::size_t i = 1; i < m_args.size(); ++i) {
        const std::string& arg = m_args[i];
        const bool last = i + 1 == m_args.size();
        if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/')) {
            rCmdInfo.ParseParam(arg.substr(1), true, last);
        } else {
            rCmdInfo.ParseParam(arg, false, last);
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(const std::string& pathName) {
    CSingleDocTemplate* docTemplate = GetFirstDocTemplate();
    return docTemplate != nullptr ? docTemplate->OpenDocumentFile(pathName) : nullptr;
}

void CWinApp::OpenHandedOverFile(const std::string& pathName) {
    CModalState::RunWhenInactive([this, pathName] {
        if (g_app != this) {
            return;
        }
        OpenDocumentFile(pathName);
        if (m_pMainWnd != nullptr) {
            m_pMainWnd->ShowWindow(SW_SHOW);
        }
        ScheduleIdle();
    });
}

void CWinApp::OnFileNew() {
    if (CSingleDocTemplate* docTemplate = GetFirstDocTemplate()) {
        docTemplate->OpenDocumentFile(std::string());
    }
}

void CWinApp::OnFileOpen() {
    CSingleDocTemplate* docTemplate = GetFirstDocTemplate();
    if (docTemplate == nullptr) {
        return;
    }
    std::string name;
    std::string ext;
    docTemplate->GetDocString(name, CSingleDocTemplate::filterName);
    docTemplate->GetDocString(ext, CSingleDocTemplate::filterExt);
    std::string filter;
    if (!name.empty() && !ext.empty()) {
        filter = name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(),
                       m_pMainWnd);
    dialog.m_ofn.lpstrTitle = "Open";
    if (dialog.DoModal() == IDOK) {
        OpenDocumentFile(dialog.GetPathName());
    }
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}
