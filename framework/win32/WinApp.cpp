#include "framework/WinApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/FileDialog.h"
#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"

#include "platform/MessageBox.h"

#include "framework/win32/RegistryProfile.h"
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
    return CRegistryProfile(m_strRegistryKey, m_strAppName).GetInt(section, entry, nDefault);
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& def) const {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).GetString(section, entry, def);
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int nValue) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).WriteInt(section, entry, nValue);
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry,
                                 const std::string& value) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).WriteString(section, entry, value);
}

BOOL CWinApp::RemoveProfileValue(const std::string& section, const std::string& entry) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).RemoveValue(section, entry);
}

BOOL CWinApp::RemoveProfileSection(const std::string& section) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).RemoveSection(section);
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
