/*
 * Sets the application up on Windows: the constructors register the resources and bind the
 * commands, and InitInstance adds the document template, carries out the command line and then
 * shows the main window. The template is added before the command line is processed, and the main
 * window is used only after that has succeeded.
 */
#include "shell/VeskApp.h"

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <utility>

// The application on Windows: the same document template, commands and about
// box; the desktop's file type and shell open requests are not made yet.
class CShellOpenServer {};

// Goes through the other constructor, so a default start binds the same commands.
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
    // A failure ends the start here, before m_pMainWnd is used.
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    RegisterShellFileTypes(TRUE);
    return TRUE;
}

void CVeskApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

void CVeskApp::RegisterShellFileTypes(BOOL) {}

void CVeskApp::EnableShellOpen() {}

void CVeskApp::OnShellOpen(const std::string& path) {
    OpenHandedOverFile(path);
}
