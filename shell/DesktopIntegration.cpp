#include "shell/DesktopIntegration.h"

#include "shell/DesktopFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace {

constexpr int kToolTimeoutMs = 30000;

bool NeedsQuoting(QChar c) {
    return !(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/' && c != u'.' && c != u'_' &&
           c != u'-' && c != u'+';
}

bool Contains(const QStringList& paths, const QString& strFolder) {
    for (const QString& path : paths) {
        if (path.startsWith(strFolder)) {
            return true;
        }
    }
    return false;
}

// True when the file at strPath holds exactly content.
bool HoldsAlready(const QString& strPath, const QByteArray& content) {
    QFile file(strPath);
    if (!QFileInfo(strPath).isFile() || file.size() != content.size() ||
        !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return file.readAll() == content;
}

bool WriteWhole(const QString& strPath, const QByteArray& content) {
    if (!QDir().mkpath(QFileInfo(strPath).path())) {
        return false;
    }
    QSaveFile file(strPath); // readers never see half a file
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

} // namespace

CDesktopIntegration::CDesktopIntegration(QString strProgramPath, QStringList toolDirs)
    : m_strProgramPath(std::move(strProgramPath)), m_toolDirs(std::move(toolDirs)) {}

QString CDesktopIntegration::DataHome() {
    const QString strXdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(strXdg)) {
        return QDir::cleanPath(strXdg);
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString CDesktopIntegration::ExecProgram(const QString& strProgramPath) {
    bool bQuote = strProgramPath.isEmpty();
    for (QChar c : strProgramPath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter) {
            return QStringLiteral("vesk"); // a desktop entry cannot carry it
        }
        bQuote = bQuote || NeedsQuoting(c);
    }
    if (!bQuote) {
        return strProgramPath;
    }
    // Inside quotes ", `, $ and \ take a backslash; then the entry's own string
    // escaping doubles every backslash, and % is doubled for the field codes.
    QString strQuoted = QStringLiteral("\"");
    for (QChar c : strProgramPath) {
        if (c == u'"' || c == u'`' || c == u'$') {
            strQuoted += QStringLiteral("\\\\");
        } else if (c == u'\\') {
            strQuoted += QStringLiteral("\\\\\\");
        } else if (c == u'%') {
            strQuoted += u'%';
        }
        strQuoted += c;
    }
    return strQuoted + u'"';
}

QList<CDesktopIntegration::CFileEntry> CDesktopIntegration::Files() const {
    QByteArray desktopEntry(desktop_files::kDesktopEntryTemplate);
    desktopEntry.replace(desktop_files::kExecPlaceholder, ExecProgram(m_strProgramPath).toUtf8());
    return {
        {QStringLiteral("applications/vesk.desktop"), desktopEntry},
        {QStringLiteral("mime/packages/vesk.xml"), QByteArray(desktop_files::kMimeInfo)},
        {QStringLiteral("icons/hicolor/16x16/apps/vesk.xpm"),
         QByteArray(desktop_files::kAppIcon16)},
        {QStringLiteral("icons/hicolor/32x32/apps/vesk.xpm"),
         QByteArray(desktop_files::kAppIcon32)},
        {QStringLiteral("icons/hicolor/16x16/mimetypes/application-x-vesk-archive.xpm"),
         QByteArray(desktop_files::kDocIcon16)},
        {QStringLiteral("icons/hicolor/32x32/mimetypes/application-x-vesk-archive.xpm"),
         QByteArray(desktop_files::kDocIcon32)},
    };
}

CDesktopIntegration::CResult CDesktopIntegration::Register(const QString& strDataHome) const {
    CResult result;
    const QString strRoot = QDir::cleanPath(strDataHome) + u'/';
    for (const CFileEntry& entry : Files()) {
        const QString strPath = strRoot + entry.strRelativePath;
        if (HoldsAlready(strPath, entry.content)) {
            continue;
        }
        (WriteWhole(strPath, entry.content) ? result.written : result.failed) << strPath;
    }
    const struct {
        const char* folder;
        const char* tool;
    } databases[] = {
        {"applications", "update-desktop-database"},
        {"mime", "update-mime-database"},
    };
    for (const auto& database : databases) {
        const QString strFolder = strRoot + QLatin1String(database.folder);
        if (Contains(result.written, strFolder + u'/') &&
            RunTool(QLatin1String(database.tool), strFolder)) {
            result.toolsRun << QLatin1String(database.tool) + u' ' + strFolder;
        }
    }
    return result;
}

bool CDesktopIntegration::RunTool(const QString& strTool, const QString& strArgument) const {
    const QString strProgram = QStandardPaths::findExecutable(strTool, m_toolDirs);
    if (strProgram.isEmpty()) {
        return false; // not installed: the desktop reads the files on its own
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(strProgram, {strArgument});
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit;
}
