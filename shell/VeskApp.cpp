#include "shell/VeskApp.h"

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#ifdef _WIN32
#include "shell/win32/ShellOpenServer.h"
#else
#include "shell/ShellOpenServer.h"
#endif

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <utility>

// The application as both systems run it; the desktop's parts (the file
// type, shell open requests) are each system's own (VeskAppDesktop.cpp,
// win32/VeskAppDesktop.cpp).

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
    RegisterShellFileTypes(TRUE); // behind the window
    return TRUE;
}

void CVeskApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

void CVeskApp::OnShellOpen(const std::string& path) {
    // Opening now would swap the engine's names under a New or Unpack run:
    // the file waits until no box, dialog, command or step is under way.
    OpenHandedOverFile(path);
}
