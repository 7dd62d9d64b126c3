// The application's part that talks to no window system: start-up and its
// end, the idle pass, the command line, the document templates, File New,
// Open and Exit, and the files handed over. The halves run the event loop,
// ask for idle passes and keep the profile store.
#include "framework/WinApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/FileDialog.h"
#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"

#include "platform/MessageBox.h"

namespace {

CWinApp* g_app = nullptr;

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

// Each half's destructor calls it first.
void CWinApp::EndApplication() {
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
    const int code = RunMessageLoop();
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
    PrepareWindowSystem();
}

BOOL CWinApp::OnIdle(LONG) {
    m_bIdlePending = false;
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
        frame->OnUpdateCmdUI();
    }
    return FALSE;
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
        if (IsSwitch(arg)) {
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
        // The request came over a socket, not as input: the idle pass that
        // brings the toolbar up to date is asked for here.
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
