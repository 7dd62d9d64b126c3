#include "shell/VeskApp.h"

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/AboutDlg.h"
#include "shell/DesktopIntegration.h"
#include "shell/MainFrame.h"
#include "shell/ShellOpenServer.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <utility>

CVeskApp::CVeskApp() : CVeskApp(Options{}) {}

CVeskApp::CVeskApp(Options options) : m_options(std::move(options)) {
    RegisterVeskResources();
    OnCommand(ID_APP_ABOUT, this, &CVeskApp::OnAppAbout);
    OnCommand(ID_FILE_NEW, [this] { CWinApp::OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { CWinApp::OnFileOpen(); });
}

CVeskApp::~CVeskApp() {
    m_waitTimer.reset();
    m_shellOpen.reset();
}

BOOL CVeskApp::InitInstance() {
    Enable3dControls();
    SetRegistryKey("Orvane Software");
    AddDocTemplate(CSingleDocTemplate::Make<CVeskDoc, CMainFrame, CVeskView>(IDR_MAINFRAME));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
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
    CDesktopIntegration(program).Register();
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

namespace {
constexpr int kWaitCheckMs = 250;
} // namespace

void CVeskApp::OnShellOpen(const std::string& path) {
    m_waitingFiles.push_back(path);
    OpenWaitingFiles();
}

void CVeskApp::OpenWaitingFiles() {
    if (QApplication::activeModalWidget() != nullptr) {
        // Opening now would swap the engine's names under a New or Unpack run.
        if (!m_waitTimer) {
            m_waitTimer = std::make_unique<QTimer>();
            m_waitTimer->setInterval(kWaitCheckMs);
            QObject::connect(m_waitTimer.get(), &QTimer::timeout, [this] { OpenWaitingFiles(); });
        }
        m_waitTimer->start();
        return;
    }
    if (m_waitTimer) {
        m_waitTimer->stop();
    }
    const std::vector<std::string> files = std::exchange(m_waitingFiles, {});
    for (const std::string& file : files) {
        OpenDocumentFile(file);
        if (m_pMainWnd != nullptr) {
            m_pMainWnd->ShowWindow(SW_SHOW);
        }
    }
    // The request came over a socket, not as input: the idle pass that brings
    // Unpack on the toolbar up to date must be asked for here.
    ScheduleIdle();
}
