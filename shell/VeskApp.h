#pragma once

#include "framework/WinApp.h"

#include <memory>
#include <string>

class CShellOpenServer;

// The application: one document template (document, main frame, list view on
// resource 128), the desktop integration, shell open requests from the
// desktop, the command line, and the about box.
class CVeskApp : public CWinApp {
public:
    // What start-up does besides the window; tests switch the desktop parts off.
    struct Options {
        // Registers the file type for the user: on Linux the desktop entry, the
        // mime type and the icons; on Windows the .vsk type in
        // HKEY_CURRENT_USER\Software\Classes.
        bool bRegisterDesktop = true;
        // Listens for files that later starts from the desktop hand over.
        bool bListenForShellOpen = true;
        // The program's path, for the desktop entry.
        std::string strProgramPath;
    };

    CVeskApp();
    explicit CVeskApp(Options options);
    ~CVeskApp() override;

    BOOL InitInstance() override;
    void OnAppAbout();

    // The desktop's file type and entry (Linux), the shell's file type (Windows).
    void RegisterShellFileTypes(BOOL bCompat) override;
    // Starts listening for shell open requests.
    void EnableShellOpen() override;
    // A file handed over by a later start: opened as the framework opens a
    // document. While a box or dialog is open, or a command or one of its
    // background steps runs, a command is half done and works on the
    // document's engine, so the file waits until it has ended
    // (CWinApp::OpenHandedOverFile).
    void OnShellOpen(const std::string& path);

private:
    Options m_options;
    std::unique_ptr<CShellOpenServer> m_shellOpen;
};
