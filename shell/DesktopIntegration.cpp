/*
 * Keeps what a Linux desktop knows of the program (menu entry, file type and icons under the
 * user's data folder) in step with where the program runs from. Update decides: for an installed
 * program RemoveOwnCopies deletes the files an uninstalled one wrote, otherwise Register writes
 * them. A mark line put into each written file later tells the program's own files from the
 * user's. Both paths collect what they did in a CResult and end with RefreshDatabases.
 * UpdateAfterStart runs this in the background, and Forget does the removal with a printed report.
 */
#include "shell/DesktopIntegration.h"

#include "shell/DesktopFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <utility>

#ifndef VESK_INSTALL_PREFIX
#error "VESK_INSTALL_PREFIX names the prefix the program is built for (shell/CMakeLists.txt)"
#endif

const char* const CDesktopIntegration::kAppId = desktop_files::kAppId;

namespace {

constexpr int kToolTimeoutMs = 30000;
// Larger than any file the program writes: a larger one is not one of them.
constexpr qint64 kLargestOwnFile = 1 << 20;

// Before files were marked, the program wrote its desktop entry under this
// name: every line as below, Exec with the program's path.
const QLatin1String kEarlierEntryPath("applications/vesk.desktop");
// This and the ending must match old files byte for byte: with one letter changed, entries written
// earlier are no longer recognised and stay in the menu.
constexpr char kEarlierEntryStart[] = "[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Version=1.5\n"
                                      "Name=Vesk\n"
                                      "GenericName=Disk Spanning Archiver\n"
                                      "Comment=Carry one large file across removable disks\n"
                                      "Exec=";
constexpr char kEarlierEntryEnd[] = " --from-desktop %f\n"
                                    "Icon=vesk\n"
                                    "Terminal=false\n"
                                    "MimeType=application/x-vesk-archive;\n"
                                    "Categories=Utility;Archiving;\n";

// True for whatever is not an ASCII letter or digit or one of / . _ - +. A space needs quotes, and
// so does an accented letter, which isLetterOrNumber alone would let through.
bool NeedsQuoting(QChar c) {
    return !(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/' && c != u'.' && c != u'_' &&
           c != u'-' && c != u'+';
}

// Compares by prefix, so the folder must come with its closing slash; without it "mime" would
// match "mimetypes" as well.
bool Contains(const QStringList& paths, const QString& strFolder) {
    for (const QString& path : paths) {
        if (path.startsWith(strFolder)) {
            return true;
        }
    }
    return false;
}

QString DesktopEntryPath() {
    return QStringLiteral("applications/") + QLatin1String(desktop_files::kAppId) +
           QStringLiteral(".desktop");
}

// The files as the package installs them, with Exec and TryExec for this
// program ("vesk": through PATH).
QList<CDesktopIntegration::CFileEntry> ShippedFiles(const QString& strExec,
                                                    const QString& strTryExec) {
    // Only the desktop entry depends on the arguments. The other files come out the same for any
    // program path, which lets RemoveOwnCopies compare them with what lies on disk.
    QByteArray desktopEntry(desktop_files::kDesktopEntryTemplate);
    desktopEntry.replace(desktop_files::kExecPlaceholder, strExec.toUtf8());
    desktopEntry.replace(desktop_files::kTryExecPlaceholder, strTryExec.toUtf8());
    return {
        {DesktopEntryPath(), desktopEntry},
        {QStringLiteral("mime/packages/vesk.xml"), QByteArray(desktop_files::kMimeInfo)},
        {QStringLiteral("icons/hicolor/16x16/apps/vesk.xpm"),
         QByteArray(desktop_files::kAppIcon16)},
        {QStringLiteral("icons/hicolor/32x32/apps/vesk.xpm"),
         QByteArray(desktop_files::kAppIcon32)},
        {QStringLiteral("icons/hicolor/16x16/mimetypes/application-x-vesk-archive.xpm"),
         QByteArray(desktop_files::kDocIcon16)},
        {QStringLiteral("icons/hicolor/32x32/mimetypes/application-x-vesk-archive.xpm"),
         QByteArray(desktop_files::kDocIcon32)},
        {QStringLiteral("icons/hicolor/scalable/apps/vesk.svg"),
         QByteArray(desktop_files::kAppIconSvg)},
        {QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-vesk-archive.svg"),
         QByteArray(desktop_files::kDocIconSvg)},
    };
}

// The mark as a line of the file's own format: a key of the desktop entry,
// a comment in the mime type's and the SVG icons' XML and in the XPM icons'
// C source.
QByteArray MarkLine(const QString& strRelativePath) {
    const QByteArray mark(CDesktopIntegration::kWrittenBy);
    if (strRelativePath.endsWith(QLatin1String(".desktop"))) {
        return mark;
    }
    if (strRelativePath.endsWith(QLatin1String(".xml")) ||
        strRelativePath.endsWith(QLatin1String(".svg"))) {
        return "<!-- " + mark + " -->";
    }
    return "/* " + mark + " */";
}

// The mark goes in as the second line: after the group header, the XML
// declaration, the XPM's "/* XPM */".
QByteArray Marked(const QString& strRelativePath, QByteArray content) {
    // In a text that starts with "[Desktop Entry]" and a line break, the break is at 15 and the
    // mark goes in at 16. The first line has to stay first: an XML declaration may have nothing
    // before it, and a key needs its group header above it. With no line break, indexOf gives -1
    // and the mark leads the file.
    const qsizetype firstLineEnd = content.indexOf('\n');
    return content.insert(firstLineEnd + 1, MarkLine(strRelativePath) + '\n');
}

// A whole line must match, wherever it stands. A file the user edited elsewhere still counts as
// the program's own; deleting the mark line makes it the user's.
bool CarriesMark(const QString& strRelativePath, const QByteArray& content) {
    return content.split('\n').contains(MarkLine(strRelativePath));
}

bool IsEarlierEntry(const QByteArray& content) {
    if (!content.startsWith(kEarlierEntryStart) || !content.endsWith(kEarlierEntryEnd)) {
        return false;
    }
    // sizeof counts the closing NUL, hence the two subtractions of 1. What lies between the fixed
    // parts is the program's path: it must be there and stay on one line, so an entry with an
    // extra line after Exec is not taken for the program's.
    const qsizetype start = sizeof kEarlierEntryStart - 1;
    const qsizetype length = content.size() - start - qsizetype(sizeof kEarlierEntryEnd - 1);
    return length > 0 && !content.mid(start, length).contains('\n');
}

// The content of the regular file at strPath, or nothing when it is not one
// or is larger than any file of the program's.
std::optional<QByteArray> ReadSmallFile(const QString& strPath) {
    // The type is checked before opening, since opening a pipe could block. The read is capped one
    // byte above the limit in case the file grows after its size was checked. A file that cannot
    // be opened gives the same answer as a missing one.
    QFile file(strPath);
    if (!QFileInfo(strPath).isFile() || file.size() > kLargestOwnFile ||
        !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.read(kLargestOwnFile + 1);
}

// True when the file at strPath holds exactly content.
bool HoldsAlready(const QString& strPath, const QByteArray& content) {
    const auto held = ReadSmallFile(strPath);
    return held && *held == content;
}

bool WriteWhole(const QString& strPath, const QByteArray& content) {
    if (!QDir().mkpath(QFileInfo(strPath).path())) {
        return false;
    }
    QSaveFile file(strPath); // readers never see half a file
    // A short write skips commit, and QSaveFile then drops its temporary and leaves the old file
    // as it was.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

void Remove(const QString& strPath, CDesktopIntegration::CResult& result) {
    (QFile::remove(strPath) ? result.removed : result.failed) << strPath;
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

QString CDesktopIntegration::InstallPrefix() {
    return QString::fromUtf8(VESK_INSTALL_PREFIX);
}

bool CDesktopIntegration::IsInstalled(const QString& strProgramPath, const QString& strPrefix) {
    if (!QDir::isAbsolutePath(strPrefix)) {
        return false;
    }
    // Empty when the folder does not exist; /bin and /usr/bin are one folder
    // where one is a link to the other.
    const QString strBin = QFileInfo(strPrefix + QStringLiteral("/bin")).canonicalFilePath();
    const QString strProgramFolder = QFileInfo(strProgramPath).canonicalPath();
    // The empty test matters: with neither the bin folder nor the program found, both paths are
    // empty and would compare equal. The entry is looked for too, so a binary copied to bin by
    // hand, without its desktop file, does not count as installed.
    return !strBin.isEmpty() && strProgramFolder == strBin &&
           QFileInfo(strPrefix + QStringLiteral("/share/") + DesktopEntryPath()).isFile();
}

QString CDesktopIntegration::ExecProgram(const QString& strProgramPath) {
    // The first pass looks for characters an entry cannot carry and decides on quotes; the second
    // builds the quoted form. /opt/vesk comes back as it is.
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
    // /opt/50% off/vesk gives "/opt/50%% off/vesk", quotes included. A $ ends up behind two
    // backslashes, and a backslash becomes four.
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

QString CDesktopIntegration::TryExecProgram(const QString& strProgramPath) {
    // Uses the same fallback as ExecProgram, so that both keys name one program. TryExec is a bare
    // path without quotes or field codes, so doubling the backslashes is all the escaping it
    // takes.
    if (strProgramPath.isEmpty() || ExecProgram(strProgramPath) == QLatin1String("vesk")) {
        return QStringLiteral("vesk");
    }
    QString strEscaped = strProgramPath;
    return strEscaped.replace(u'\\', QStringLiteral("\\\\"));
}

QList<CDesktopIntegration::CFileEntry> CDesktopIntegration::Files() const {
    QList<CFileEntry> files =
        ShippedFiles(ExecProgram(m_strProgramPath), TryExecProgram(m_strProgramPath));
    for (CFileEntry& entry : files) {
        entry.content = Marked(entry.strRelativePath, entry.content);
    }
    return files;
}

CDesktopIntegration::CResult CDesktopIntegration::Register(const QString& strDataHome) const {
    CResult result;
    const QString strRoot = QDir::cleanPath(strDataHome) + u'/';
    for (const CFileEntry& entry : Files()) {
        const QString strPath = strRoot + entry.strRelativePath;
        // A start that finds the files in place writes nothing, and with no changes
        // RefreshDatabases runs no tool. A failure further down is noted and the loop goes on with
        // the next file.
        if (HoldsAlready(strPath, entry.content)) {
            continue;
        }
        (WriteWhole(strPath, entry.content) ? result.written : result.failed) << strPath;
    }
    // The entry under the earlier name would be a second Vesk in the menu.
    const QString strEarlier = strRoot + kEarlierEntryPath;
    if (const auto content = ReadSmallFile(strEarlier); content && IsEarlierEntry(*content)) {
        Remove(strEarlier, result);
    }
    RefreshDatabases(strRoot, result);
    return result;
}

CDesktopIntegration::CResult
CDesktopIntegration::RemoveOwnCopies(const QString& strDataHome) const {
    CResult result;
    const QString strRoot = QDir::cleanPath(strDataHome) + u'/';
    // Taken from ShippedFiles, not Files, because the comparison below needs the unmarked content.
    // The program name given does not matter: the desktop entry is left out of that comparison and
    // judged by its mark alone.
    for (const CFileEntry& shipped : ShippedFiles(QStringLiteral("vesk"), QStringLiteral("vesk"))) {
        const QString strPath = strRoot + shipped.strRelativePath;
        const auto content = ReadSmallFile(strPath);
        if (!content) {
            continue;
        }
        // Earlier versions wrote the mime type and the icons unmarked, as shipped.
        const bool bEarlierCopy =
            shipped.strRelativePath != DesktopEntryPath() && *content == shipped.content;
        if (CarriesMark(shipped.strRelativePath, *content) || bEarlierCopy) {
            Remove(strPath, result);
        }
    }
    const QString strEarlier = strRoot + kEarlierEntryPath;
    if (const auto content = ReadSmallFile(strEarlier); content && IsEarlierEntry(*content)) {
        Remove(strEarlier, result);
    }
    RefreshDatabases(strRoot, result);
    return result;
}

CDesktopIntegration::CResult CDesktopIntegration::Update(const QString& strPrefix,
                                                         const QString& strDataHome) const {
    // Files in the user's data folder take precedence over the system's, so copies left from an
    // uninstalled run would hide the package's own entry.
    return IsInstalled(m_strProgramPath, strPrefix) ? RemoveOwnCopies(strDataHome)
                                                    : Register(strDataHome);
}

int CDesktopIntegration::Forget(std::ostream& out, std::ostream& err) {
    const QString strDataHome = DataHome();
    const CResult result = CDesktopIntegration(QStringLiteral("vesk")).RemoveOwnCopies(strDataHome);
    for (const QString& strPath : result.removed) {
        out << "vesk: removed " << strPath.toStdString() << '\n';
    }
    for (const QString& strPath : result.failed) {
        err << "vesk: " << strPath.toStdString()
            << ": could not be removed; remove it by hand or check the folder's permissions\n";
    }
    if (result.removed.isEmpty() && result.failed.isEmpty()) {
        out << "vesk: no desktop files written from a build folder in " << strDataHome.toStdString()
            << '\n';
    }
    out.flush();
    err.flush();
    // Finding nothing to remove counts as success.
    return result.failed.isEmpty() ? 0 : 1;
}

void CDesktopIntegration::UpdateAfterStart(const QString& strProgramPath) {
    // The timer fires once the event loop runs, and the work then moves to a pool thread, because
    // file writes and a tool that may take 30 seconds would freeze the windows. The path is
    // captured by value, as the caller's string may be gone by then. The result is dropped, so
    // failures here go unreported.
    QTimer::singleShot(0, [strProgramPath] {
        QThreadPool::globalInstance()->start(
            [strProgramPath] { CDesktopIntegration(strProgramPath).Update(); });
    });
}

void CDesktopIntegration::RefreshDatabases(const QString& strRoot, CResult& result) const {
    // Failed paths are left out, as they call for no refresh. Callers come here after their last
    // write or removal, so that the tools see the final folders. New icons alone start no tool,
    // for they lie under neither folder.
    const QStringList changed = result.written + result.removed;
    const struct {
        const char* folder;
        const char* tool;
    } databases[] = {
        {"applications", "update-desktop-database"},
        {"mime", "update-mime-database"},
    };
    for (const auto& database : databases) {
        const QString strFolder = strRoot + QLatin1String(database.folder);
        if (Contains(changed, strFolder + u'/') &&
            RunTool(QLatin1String(database.tool), strFolder)) {
            result.toolsRun << QLatin1String(database.tool) + u' ' + strFolder;
        }
    }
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
    // Also false when the program could not be started. After kill, the second wait lets the
    // process end before its QProcess is destroyed.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // The tool's exit code is not looked at: an ending other than a crash counts as run.
    return process.exitStatus() == QProcess::NormalExit;
}
