#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Makes the desktop know Vesk: a desktop entry that opens `.vsk` files with
// this program, the shared-mime-info type "Vesk Archive" for `*.vsk`, and the
// program and document icons. The same files are installed by `cmake --install`;
// at start-up the program writes them for the user under $XDG_DATA_HOME, so the
// desktop entry always starts the program that is running now.
class CDesktopIntegration {
public:
    static constexpr const char* kMimeType = "application/x-vesk-archive";

    // One file, relative to the data folder ("applications/vesk.desktop").
    struct CFileEntry {
        QString strRelativePath;
        QByteArray content;
    };

    struct CResult {
        QStringList written;  // absolute paths of the files (re)written
        QStringList failed;   // absolute paths that could not be written
        QStringList toolsRun; // the database tools that ran, with their argument
    };

    // strProgramPath: the absolute path of the running `vesk`. toolDirs: where
    // update-desktop-database and update-mime-database are looked for (empty: PATH).
    explicit CDesktopIntegration(QString strProgramPath, QStringList toolDirs = {});

    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
    static QString DataHome();

    // The program path as the first word of a desktop entry's Exec line,
    // quoted and escaped where it needs it; "vesk" when it cannot be written there.
    static QString ExecProgram(const QString& strProgramPath);

    // The files with their content for this program path.
    QList<CFileEntry> Files() const;

    // Writes every file that is missing or differs under strDataHome (files
    // that hold the right bytes are left untouched), then refreshes the
    // desktop and mime databases whose files changed, when their tools exist.
    CResult Register(const QString& strDataHome = DataHome()) const;

private:
    bool RunTool(const QString& strTool, const QString& strArgument) const;

    QString m_strProgramPath;
    QStringList m_toolDirs;
};
