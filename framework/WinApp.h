#pragma once

#include "framework/CmdTarget.h"
#include "framework/CommandLineInfo.h"
#include "framework/DocTemplate.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;
#ifndef _WIN32
class QObject;
#endif

// The application: its title (string 57344 unless named), its document
// templates, the command line, the profile store, and the last stop of the
// command routing. Exit (57665) sends the main window a close request.
//
// One instance exists at a time; AfxGetApp() and AfxGetThread() return it.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    // Takes the title (string 57344 unless named), makes the application box the
    // engine's box and starts watching for idle time. Run calls it first.
    void InitApplication();
    // Runs once at start-up; false ends the program.
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Runs the command-update handlers of the main window. Called when the
    // event loop has gone idle after input or a command; tests call it directly.
    // While a background step runs it does nothing (the handlers read the
    // document); the step asks for a pass when it has ended.
    virtual BOOL OnIdle(LONG lCount);
    // Asks for one idle pass once the pending events are handled.
    void ScheduleIdle();
    // Whether a pass is asked for and has not run yet.
    bool IsIdlePending() const { return m_bIdlePending; }

    // Start-up: takes the arguments (argv[0] the program), the title, runs
    // InitInstance and then the event loop. Returns the exit code.
    int Run(int argc, char** argv);
    void SetArguments(std::vector<std::string> args) { m_args = std::move(args); }
    const std::string& GetAppTitle() const { return m_strAppName; }

    // Settings under "<key>/<title>": on Linux the per-user configuration file
    // "<key>/<title>.conf", on Windows the registry key
    // HKEY_CURRENT_USER\Software\<key>\<title> (win32/RegistryProfile.h).
    void SetRegistryKey(const std::string& key);
    const std::string& GetRegistryKey() const { return m_strRegistryKey; }
    // A number written as a 32-bit value and read back signed; a missing value,
    // or one that is not a number, reads as the default.
    int GetProfileInt(const std::string& section, const std::string& entry, int nDefault) const;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& def = std::string()) const;
    BOOL WriteProfileInt(const std::string& section, const std::string& entry, int nValue);
    BOOL WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value);
    BOOL RemoveProfileValue(const std::string& section, const std::string& entry);
    BOOL RemoveProfileSection(const std::string& section);

    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    CSingleDocTemplate* GetFirstDocTemplate() const;
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual CDocument* OpenDocumentFile(const std::string& pathName);
    // A file handed over by the desktop (a later start, a shell open request):
    // opened as OpenDocumentFile opens it, the main window shown and brought
    // up to date, once the program is out of its modal state (no box or
    // dialog open, no command or background step under way: a command half
    // done works on the document). Files that wait open in the order they came.
    void OpenHandedOverFile(const std::string& pathName);
    // File New through the first template.
    void OnFileNew();
    // Asks for a file with the template's filter, then opens it.
    void OnFileOpen();
    void OnAppExit();

    // Desktop hooks; the framework's own do nothing.
    virtual void Enable3dControls() {}
    virtual void EnableShellOpen() {}
    virtual void RegisterShellFileTypes(BOOL) {}

    CWnd* GetMainWnd() const { return m_pMainWnd; }
    CWnd* m_pMainWnd = nullptr;

private:
    // Each half of the framework: the event loop (its exit code), what the
    // window system needs before the first window, and whether an argument
    // is a switch ("-x"; on Windows "/x" too).
    int RunMessageLoop();
    void PrepareWindowSystem();
    static bool IsSwitch(const std::string& arg);
    // The application's end, from each half's destructor.
    void EndApplication();

    std::string m_strAppName;
    std::string m_strRegistryKey;
    std::vector<std::string> m_args;
    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
#ifndef _WIN32
    std::unique_ptr<QObject> m_idleWatcher;
#endif
    bool m_bIdlePending = false;
};

CWinApp* AfxGetApp();
// The one user-interface thread is the application.
inline CWinApp* AfxGetThread() {
    return AfxGetApp();
}
