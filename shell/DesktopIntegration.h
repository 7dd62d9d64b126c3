#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Makes the desktop know Vesk: a desktop entry that opens `.vsk` files with
// this program, the shared-mime-info type "Vesk Archive" for `*.vsk`, and the
// program and document icons.
//
// Installed (the Debian package, `cmake --install`), the system's data folder
// holds these files and the program writes none. Started from a build folder,
// the program writes them for the user under $XDG_DATA_HOME, so the desktop
// entry starts the program that is running now (and, by its TryExec, leaves
// the menu when that build folder is gone). Every file it writes there
// carries the line kWrittenBy (as a comment where the format has no keys); an
// installed program removes the files that carry it, so that an Exec= line
// pointing into a build folder cannot hide the system's entry.
class CDesktopIntegration {
public:
    static constexpr const char* kMimeType = "application/x-vesk-archive";
    // The desktop entry is kAppId + ".desktop".
    static const char* const kAppId;
    // The mark of the files the program wrote itself.
    static constexpr const char* kWrittenBy = "X-Vesk-Written-By=vesk";
    // `vesk --forget-desktop` (and `make clean`): Forget, then end.
    static constexpr const char* kForgetFlag = "--forget-desktop";

    // One file, relative to the data folder ("applications/org.orvane.Vesk.desktop").
    struct CFileEntry {
        QString strRelativePath;
        QByteArray content;
    };

    struct CResult {
        QStringList written;  // absolute paths of the files (re)written
        QStringList removed;  // absolute paths of the program's own copies removed
        QStringList failed;   // absolute paths that could not be written or removed
        QStringList toolsRun; // the database tools that ran, with their argument
    };

    // strProgramPath: the absolute path of the running `vesk`. toolDirs: where
    // update-desktop-database and update-mime-database are looked for (empty: PATH).
    explicit CDesktopIntegration(QString strProgramPath, QStringList toolDirs = {});

    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
    static QString DataHome();

    // The prefix the program was built for (CMAKE_INSTALL_PREFIX).
    static QString InstallPrefix();

    // True when the program at strProgramPath counts as installed: it lies in
    // strPrefix/bin (both compared with links resolved) and strPrefix holds
    // share/applications/<kAppId>.desktop.
    static bool IsInstalled(const QString& strProgramPath,
                            const QString& strPrefix = InstallPrefix());

    // The program path as the first word of a desktop entry's Exec line,
    // quoted and escaped where it needs it; "vesk" when it cannot be written there.
    static QString ExecProgram(const QString& strProgramPath);

    // The program path as the desktop entry's TryExec value (a string with the
    // entry's own escapes, no quoting); "vesk" when it cannot be written there.
    static QString TryExecProgram(const QString& strProgramPath);

    // The files a program that is not installed writes, with their content
    // for this program path, each marked with kWrittenBy.
    QList<CFileEntry> Files() const;

    // Not installed: writes every file that is missing or differs under
    // strDataHome (files that hold the right bytes are left untouched) and
    // removes the desktop entry an earlier version wrote under another name
    // (applications/vesk.desktop, known by its content); then refreshes the
    // desktop and mime databases whose files changed, when their tools exist.
    CResult Register(const QString& strDataHome = DataHome()) const;

    // Installed: removes from strDataHome the files a program started from a
    // build folder wrote there: those that carry kWrittenBy, and those that
    // hold exactly what an earlier version wrote before files were marked.
    // Files of the same names that the user made or changed are left as they
    // are. Refreshes the databases whose files were removed.
    CResult RemoveOwnCopies(const QString& strDataHome = DataHome()) const;

    // What `vesk --forget-desktop` does: RemoveOwnCopies under DataHome(),
    // whether the program is installed or not, and one line on out for each
    // file removed (on err for each that could not be); returns the exit code.
    static int Forget(std::ostream& out, std::ostream& err);

    // Register or RemoveOwnCopies, as IsInstalled says for this program.
    CResult Update(const QString& strPrefix = InstallPrefix(),
                   const QString& strDataHome = DataHome()) const;

    // What start-up calls once the window is shown: Update for the program at
    // strProgramPath, started by a zero timer when the event loop runs and
    // done on a worker thread, so that neither the window's first paint nor
    // the user's input waits for the files to be flushed or the database
    // tools to run. The application object waits for the worker as it ends.
    static void UpdateAfterStart(const QString& strProgramPath);

private:
    void RefreshDatabases(const QString& strRoot, CResult& result) const;
    bool RunTool(const QString& strTool, const QString& strArgument) const;

    QString m_strProgramPath;
    QStringList m_toolDirs;
};
