#include "shell/VeskApp.h"

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/AboutDlg.h"
#include "shell/DesktopIntegration.h"
#include "shell/MainFrame.h"
#include "shell/ShellOpenServer.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QCoreApplication>

#include <utility>

CVeskApp::CVeskApp() : CVeskApp(Options{}) {}

CVeskApp::CVeskApp(Options options) : m_options(std::move(options)) {
    RegisterVeskResources();
    OnCommand(ID_APP_ABOUT, this, &CVeskApp::OnAppAbout);
    OnCommand(ID_FILE_NEW, [this] { CWinApp::OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { CWinApp::OnFileOpen(); });
}

CVeskApp::~CVeskApp() {
    m_shellOpen.reset();
}

BOOL CVeskApp::InitInstance() {
    Enable3dControls();
    SetRegistryKey("Orvane Software");
    AddDocTemplate(CSingleDocTemplate::Make<CVeskDoc, CMainFrame, CVeskView>(IDR_MAINFRAME));
    EnableShellOpen();

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    RegisterShellFileTypes(TRUE); // behind the window, off its thread
    return TRUE;
}

void CVeskApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

void CVeskApp::RegisterShellFileTypes(BOOL) {
    if (!m_options.bRegisterDesktop) {
        return;
    }
    QString program = QString::fromStdString(m_options.strProgramPath);
    if (program.isEmpty() && QCoreApplication::instance() != nullptr) {
        program = QCoreApplication::applicationFilePath();
    }
    CDesktopIntegration::UpdateAfterStart(program);
}

void CVeskApp::EnableShellOpen() {
    if (!m_options.bListenForShellOpen || m_shellOpen) {
        return;
    }
    m_shellOpen = std::make_unique<CShellOpenServer>(
        [this](const QString& path) { OnShellOpen(path.toStdString()); });
    // Another copy already listening keeps the requests; this one runs on.
    m_shellOpen->Listen();
}

void CVeskApp::OnShellOpen(const std::string& path) {
    // Opening now would swap the engine's names under a New or Unpack run:
    // the file waits until no box, dialog, command or step is under way.
    OpenHandedOverFile(path);
}
