#include "shell/DesktopIntegration.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QXmlStreamReader>

#include "QtPrint.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <map>
#include <tuple>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

const char* const kEntry = "applications/org.orvane.Vesk.desktop";
const char* const kMime = "mime/packages/vesk.xml";
const char* const kEarlierEntry = "applications/vesk.desktop";

// The desktop entry as the package installs it (Exec "vesk"), or, marked, as
// a program started from a build folder writes it for the user. TryExec is
// the Exec program unless given.
QByteArray ExpectedDesktopEntry(const QByteArray& exec, bool bMarked = true,
                                const QByteArray& tryExec = {}) {
    return "[Desktop Entry]\n" + QByteArray(bMarked ? "X-Vesk-Written-By=vesk\n" : "") +
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Vesk\n"
           "GenericName=Disk Spanning Archiver\n"
           "Comment=Carry one large file across removable disks\n"
           "Exec=" +
           exec +
           " --from-desktop %f\n"
           "TryExec=" +
           (tryExec.isNull() ? exec : tryExec) +
           "\n"
           "Icon=vesk\n"
           "Terminal=false\n"
           "MimeType=application/x-vesk-archive;\n"
           "Categories=Utility;Archiving;\n"
           "Keywords=split;join;span;floppy;zip;disk;archive;\n";
}

QByteArray ExpectedMimeInfo(bool bMarked = true) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           QByteArray(bMarked ? "<!-- X-Vesk-Written-By=vesk -->\n" : "") +
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-vesk-archive\">\n"
           "    <comment>Vesk Archive</comment>\n"
           "    <icon name=\"application-x-vesk-archive\"/>\n"
           "    <glob pattern=\"*.vsk\"/>\n"
           "    <magic priority=\"50\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"VESK\"/>\n"
           "      <match type=\"string\" offset=\"0\" value=\"TEXTVESK\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// What the version before marked files wrote as its entry, under the earlier name.
QByteArray EarlierEntry(const QByteArray& exec) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.5\n"
           "Name=Vesk\n"
           "GenericName=Disk Spanning Archiver\n"
           "Comment=Carry one large file across removable disks\n"
           "Exec=" +
           exec +
           " --from-desktop %f\n"
           "Icon=vesk\n"
           "Terminal=false\n"
           "MimeType=application/x-vesk-archive;\n"
           "Categories=Utility;Archiving;\n";
}

// A file's identity and time: a rewrite through a new file changes the inode,
// one in place changes the time (set far back first).
struct Stamp {
    ino_t inode;
    time_t mtime;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {0, 0};
    }
    return {info.st_ino, info.st_mtime};
}

void AgeFile(const QString& path) {
    const struct utimbuf old = {946684800, 946684800}; // 2000-01-01
    ::utime(QFile::encodeName(path).constData(), &old);
}

// The icons' sources, and the mark a written copy carries as its second line.
QByteArray SourceIcon(const char* name) {
    return ReadAll(QStringLiteral(VESK_SOURCE_DIR "/res/icons/") + name);
}

QByteArray MarkedIcon(const char* name) {
    QByteArray icon = SourceIcon(name);
    return icon.insert(icon.indexOf('\n') + 1, "/* X-Vesk-Written-By=vesk */\n");
}

const char* const kIconFiles[][2] = {
    {"icons/hicolor/16x16/apps/vesk.xpm", "vesk16.xpm"},
    {"icons/hicolor/32x32/apps/vesk.xpm", "vesk32.xpm"},
    {"icons/hicolor/16x16/mimetypes/application-x-vesk-archive.xpm", "vskdoc16.xpm"},
    {"icons/hicolor/32x32/mimetypes/application-x-vesk-archive.xpm", "vskdoc32.xpm"},
};

// The SVG icons, marked by an XML comment as the second line.
const char* const kSvgIconFiles[][2] = {
    {"icons/hicolor/scalable/apps/vesk.svg", "vesk.svg"},
    {"icons/hicolor/scalable/mimetypes/application-x-vesk-archive.svg",
     "application-x-vesk-archive.svg"},
};

QByteArray MarkedSvg(const char* name) {
    QByteArray icon = SourceIcon(name);
    return icon.insert(icon.indexOf('\n') + 1, "<!-- X-Vesk-Written-By=vesk -->\n");
}

constexpr size_t kFileCount = 2 + std::size(kIconFiles) + std::size(kSvgIconFiles);

// Every file below a folder, relative to it, with its bytes.
std::map<QString, QByteArray> FilesBelow(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

class DesktopIntegrationTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_tools.isValid());
        ASSERT_TRUE(m_prefix.isValid());
        // Stand-ins for the database tools: each notes its argument.
        for (const char* tool : {"update-desktop-database", "update-mime-database"}) {
            const QString path = m_tools.filePath(tool);
            WriteAll(path, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" +
                               QFile::encodeName(ToolLog()) + "\"\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // An installed program: bin/vesk beside share/applications/<id>.desktop.
        WriteAll(m_prefix.filePath("bin/vesk"), "program");
        WriteAll(m_prefix.filePath(QStringLiteral("share/") + kEntry),
                 ExpectedDesktopEntry("vesk", false));
    }

    QString Data(const QString& relative) const { return m_data.filePath(relative); }
    QString ToolLog() const { return m_tools.filePath("log"); }
    QByteArray TakeToolLog() const {
        const QByteArray log = QFileInfo::exists(ToolLog()) ? ReadAll(ToolLog()) : QByteArray();
        QFile::remove(ToolLog());
        return log;
    }
    // The tool log expected for a change below these database folders.
    QByteArray ToolLogFor(std::initializer_list<const char*> folders) const {
        QByteArray log;
        for (const char* folder : folders) {
            log += QByteArray(QByteArray(folder) == "mime" ? "update-mime-database "
                                                           : "update-desktop-database ") +
                   QFile::encodeName(Data(folder)) + "\n";
        }
        return log;
    }
    CDesktopIntegration::CResult Register(const QString& program = "/usr/bin/vesk") const {
        return CDesktopIntegration(program, {m_tools.path()}).Register(m_data.path());
    }
    // Start-up's choice for the program at this path, against the test's prefix.
    CDesktopIntegration::CResult Update(const QString& program) const {
        return CDesktopIntegration(program, {m_tools.path()})
            .Update(m_prefix.path(), m_data.path());
    }
    QString InstalledProgram() const { return m_prefix.filePath("bin/vesk"); }
    std::map<QString, Stamp> AgedStamps() const {
        std::map<QString, Stamp> stamps;
        for (const auto& entry : CDesktopIntegration("/usr/bin/vesk").Files()) {
            AgeFile(Data(entry.strRelativePath));
            stamps[entry.strRelativePath] = StampOf(Data(entry.strRelativePath));
        }
        return stamps;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_tools;
    QTemporaryDir m_prefix;
};

TEST_F(DesktopIntegrationTest, FirstStartWritesEveryFileMarkedAndRefreshesBothDatabases) {
    const auto result = Register();
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_TRUE(result.removed.isEmpty());
    EXPECT_EQ(ReadAll(Data(kEntry)), ExpectedDesktopEntry("/usr/bin/vesk"));
    EXPECT_EQ(ReadAll(Data(kMime)), ExpectedMimeInfo());
    for (const auto& icon : kIconFiles) {
        EXPECT_EQ(ReadAll(Data(icon[0])), MarkedIcon(icon[1])) << icon[0];
    }
    for (const auto& icon : kSvgIconFiles) {
        EXPECT_EQ(ReadAll(Data(icon[0])), MarkedSvg(icon[1])) << icon[0];
    }
    EXPECT_EQ(result.written.size(), kFileCount);
    EXPECT_EQ(TakeToolLog(), ToolLogFor({"applications", "mime"}));
}

// The mark in the XPM is a comment: each written icon is still the drawing.
TEST_F(DesktopIntegrationTest, MarkedIconsShowTheDrawing) {
    Register();
    for (const auto& icon : kIconFiles) {
        const QImage written(Data(icon[0]), "XPM");
        const QImage source(QStringLiteral(VESK_SOURCE_DIR "/res/icons/") + icon[1], "XPM");
        ASSERT_FALSE(written.isNull()) << icon[0];
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
                  source.convertToFormat(QImage::Format_ARGB32))
            << icon[0];
    }
    // The SVGs stay well-formed XML with the svg element first.
    for (const auto& icon : kSvgIconFiles) {
        QFile file(Data(icon[0]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << icon[0];
        QXmlStreamReader xml(&file);
        ASSERT_TRUE(xml.readNextStartElement()) << icon[0];
        EXPECT_EQ(xml.name().toString(), "svg") << icon[0];
        while (!xml.atEnd()) {
            xml.readNext();
        }
        EXPECT_FALSE(xml.hasError()) << icon[0] << ": " << xml.errorString().toStdString();
    }
}

TEST_F(DesktopIntegrationTest, UnchangedFilesAreNotRewrittenAndNoToolRuns) {
    Register();
    TakeToolLog();
    const auto before = AgedStamps();
    const auto result = Register();
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_TRUE(result.toolsRun.isEmpty());
    EXPECT_EQ(TakeToolLog(), "");
    EXPECT_EQ(AgedStamps(), before);
}

// Only what is missing or differs is written, and only its database refreshed.
TEST_F(DesktopIntegrationTest, RewritesOnlyWhatDiffers) {
    struct Case {
        const char* name;
        std::function<void(DesktopIntegrationTest&)> spoil;
        QString program;
        QStringList expectedWritten;
        QByteArray expectedToolLog; // %D data folder
    } cases[] = {
        {"edited mime type",
         [](auto& t) { WriteAll(t.Data(kMime), "<mime-info/>\n"); },
         "/usr/bin/vesk",
         {kMime},
         "update-mime-database %D/mime\n"},
        {"deleted icon",
         [](auto& t) { QFile::remove(t.Data(kIconFiles[1][0])); },
         "/usr/bin/vesk",
         {kIconFiles[1][0]},
         ""},
        {"icon written unmarked by an earlier version",
         [](auto& t) { WriteAll(t.Data(kIconFiles[2][0]), SourceIcon(kIconFiles[2][1])); },
         "/usr/bin/vesk",
         {kIconFiles[2][0]},
         ""},
        {"entry one byte longer",
         [](auto& t) { WriteAll(t.Data(kEntry), ExpectedDesktopEntry("/usr/bin/vesk") + "\n"); },
         "/usr/bin/vesk",
         {kEntry},
         "update-desktop-database %D/applications\n"},
        {"program moved",
         [](auto&) {},
         "/opt/vesk/bin/vesk",
         {kEntry},
         "update-desktop-database %D/applications\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Register();
        TakeToolLog();
        c.spoil(*this);
        auto before = AgedStamps();
        const auto result = Register(c.program);
        QStringList expected;
        for (const QString& relative : c.expectedWritten) {
            expected << Data(relative);
            before.erase(relative);
        }
        EXPECT_EQ(result.written, expected);
        auto after = AgedStamps();
        for (const QString& relative : c.expectedWritten) {
            after.erase(relative);
        }
        EXPECT_EQ(after, before); // every other file untouched
        EXPECT_EQ(TakeToolLog(),
                  QByteArray(c.expectedToolLog).replace("%D", QFile::encodeName(m_data.path())));
    }
    EXPECT_EQ(ReadAll(Data(kEntry)), ExpectedDesktopEntry("/opt/vesk/bin/vesk"));
}

// The entry an earlier version wrote as vesk.desktop would be a second Vesk in
// the menu: it goes when it holds exactly what that version wrote, whatever
// its Exec; a vesk.desktop of the user's own stays.
TEST_F(DesktopIntegrationTest, NotInstalledReplacesTheEarlierEntryOnlyWhenItIsOneVeskWrote) {
    const struct {
        const char* name;
        QByteArray earlier;
        bool bRemoved;
    } cases[] = {
        {"written from a build folder", EarlierEntry("/home/me/vesk/build/shell/vesk"), true},
        {"with a quoted path", EarlierEntry("\"/home/me/my apps/vesk\""), true},
        {"the user added a line", EarlierEntry("/home/me/vesk") + "NoDisplay=true\n", false},
        {"the user's own launcher", "[Desktop Entry]\nType=Application\nName=V\nExec=vesk\n",
         false},
        {"no Exec program", EarlierEntry(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register("/home/me/vesk/build/shell/vesk");
        WriteAll(Data(kEarlierEntry), c.earlier);
        TakeToolLog();
        const auto result = Update("/home/me/vesk/build/shell/vesk");
        EXPECT_EQ(ReadAll(Data(kEntry)), ExpectedDesktopEntry("/home/me/vesk/build/shell/vesk"));
        EXPECT_EQ(ReadAll(Data(kEarlierEntry)), c.bRemoved ? "<missing>" : c.earlier);
        EXPECT_EQ(result.removed, c.bRemoved ? QStringList{Data(kEarlierEntry)} : QStringList{});
        EXPECT_TRUE(result.written.isEmpty());
        EXPECT_EQ(TakeToolLog(), c.bRemoved ? ToolLogFor({"applications"}) : "");
    }
}

// Installed, the program writes nothing into the user's home and removes what
// a copy started from a build folder wrote there: the files that carry the
// mark, and those that hold exactly what the version before the mark wrote.
// Anything else keeps its bytes, whatever its name.
TEST_F(DesktopIntegrationTest, InstalledRemovesOnlyItsOwnCopiesAndWritesNothing) {
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    const struct {
        const char* name;
        std::function<void(DesktopIntegrationTest&)> plant;
        QStringList expectedRemoved;
        QByteArray expectedToolLog; // %D data folder
    } cases[] = {
        {"marked copies from a build folder",
         [](auto& t) { t.Register("/home/me/vesk/build/shell/vesk"); },
         {kEntry, kMime, kIconFiles[0][0], kIconFiles[1][0], kIconFiles[2][0], kIconFiles[3][0],
          kSvgIconFiles[0][0], kSvgIconFiles[1][0]},
         "update-desktop-database %D/applications\nupdate-mime-database %D/mime\n"},
        {"a marked entry edited since",
         [](auto& t) {
             WriteAll(t.Data(kEntry),
                      ExpectedDesktopEntry("/home/me/build/vesk").replace("Name=Vesk", "Name=V2"));
         },
         {kEntry},
         "update-desktop-database %D/applications\n"},
        {"the earlier version's unmarked copies",
         [](auto& t) {
             WriteAll(t.Data(kEarlierEntry), EarlierEntry("/home/me/old/build/shell/vesk"));
             WriteAll(t.Data(kMime), ExpectedMimeInfo(false));
             for (const auto& icon : kIconFiles) {
                 WriteAll(t.Data(icon[0]), SourceIcon(icon[1]));
             }
         },
         {kMime, kIconFiles[0][0], kIconFiles[1][0], kIconFiles[2][0], kIconFiles[3][0],
          kEarlierEntry},
         "update-desktop-database %D/applications\nupdate-mime-database %D/mime\n"},
        {"the user's own files of the same names",
         [](auto& t) {
             // The shipped entry copied and changed, unmarked; an earlier
             // entry with a line added; a mime type and an icon edited.
             WriteAll(t.Data(kEntry), ExpectedDesktopEntry("/opt/mine/vesk", false));
             WriteAll(t.Data(kEarlierEntry), EarlierEntry("/home/me/vesk") + "NoDisplay=true\n");
             WriteAll(t.Data(kMime), ExpectedMimeInfo(false).replace("*.vsk", "*.vesk"));
             WriteAll(t.Data(kIconFiles[1][0]), SourceIcon(kIconFiles[1][1]) + "\n");
         },
         {},
         ""},
        {"a folder where the entry would be",
         [](auto& t) { QDir().mkpath(t.Data(kEntry)); },
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_data.path()).removeRecursively();
        QDir().mkpath(m_data.path());
        WriteAll(Data("applications/other.desktop"), other);
        c.plant(*this);
        TakeToolLog();
        auto expectedLeft = FilesBelow(m_data.path());
        QStringList expectedRemoved;
        for (const QString& relative : c.expectedRemoved) {
            expectedLeft.erase(relative);
            expectedRemoved << Data(relative);
        }

        const auto result = Update(InstalledProgram());
        EXPECT_EQ(result.removed, expectedRemoved);
        EXPECT_TRUE(result.written.isEmpty());
        EXPECT_TRUE(result.failed.isEmpty());
        EXPECT_EQ(FilesBelow(m_data.path()), expectedLeft); // bytes too
        EXPECT_EQ(TakeToolLog(),
                  QByteArray(c.expectedToolLog).replace("%D", QFile::encodeName(m_data.path())));

        // Once they are gone, a later start finds nothing to do.
        const auto again = Update(InstalledProgram());
        EXPECT_TRUE(again.removed.isEmpty());
        EXPECT_EQ(TakeToolLog(), "");
    }
}

// A program counts as installed when it lies in <prefix>/bin and the prefix
// holds share/applications/<id>.desktop; links are followed on both sides.
TEST(DesktopIntegrationInstalledTest, ProgramInThePrefixBinBesideItsEntry) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&root](const QString& relative) { return root.filePath(relative); };
    for (const char* file :
         {"usr/bin/vesk", "usr/share/applications/org.orvane.Vesk.desktop", "build/shell/vesk",
          "old/bin/vesk", "old/share/applications/vesk.desktop", "bare/bin/vesk",
          "folder/bin/vesk"}) {
        WriteAll(at(file), "x");
    }
    QDir().mkpath(at("folder/share/applications/org.orvane.Vesk.desktop"));
    ASSERT_TRUE(QFile::link(at("usr/bin"), at("bin")));  // a merged /usr
    ASSERT_TRUE(QFile::link(at("usr"), at("usr-link"))); // the prefix as a link
    QDir().mkpath(at("local/bin"));
    ASSERT_TRUE(QFile::link(at("build/shell/vesk"), at("local/bin/vesk")));
    WriteAll(at("local/share/applications/org.orvane.Vesk.desktop"), "x");
    const struct {
        const char* name;
        QString program;
        QString prefix;
        bool bInstalled;
    } cases[] = {
        {"installed", at("usr/bin/vesk"), at("usr"), true},
        {"prefix written with a final slash", at("usr/bin/vesk"), at("usr/"), true},
        {"started as /bin/vesk of a merged /usr", at("bin/vesk"), at("usr"), true},
        {"prefix through a link", at("usr/bin/vesk"), at("usr-link"), true},
        {"a build folder", at("build/shell/vesk"), at("usr"), false},
        {"in the prefix but not in its bin", at("usr/vesk"), at("usr"), false},
        {"a link in bin to a build folder", at("local/bin/vesk"), at("local"), false},
        {"only the earlier entry's name", at("old/bin/vesk"), at("old"), false},
        {"no desktop entry", at("bare/bin/vesk"), at("bare"), false},
        {"a folder named as the entry", at("folder/bin/vesk"), at("folder"), false},
        {"relative prefix", at("usr/bin/vesk"), "usr", false},
        {"no prefix", at("usr/bin/vesk"), "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDesktopIntegration::IsInstalled(c.program, c.prefix), c.bInstalled) << c.name;
    }
}

TEST_F(DesktopIntegrationTest, MissingToolsAreFine) {
    QTemporaryDir noTools;
    const auto result =
        CDesktopIntegration("/usr/bin/vesk", {noTools.path()}).Register(m_data.path());
    EXPECT_EQ(result.written.size(), kFileCount);
    EXPECT_TRUE(result.toolsRun.isEmpty());
    EXPECT_EQ(ReadAll(Data(kMime)), ExpectedMimeInfo());
}

TEST_F(DesktopIntegrationTest, AFolderThatCannotBeMadeIsReportedNotFatal) {
    WriteAll(Data("mime"), "a file where a folder should be");
    const auto result = Register();
    EXPECT_EQ(result.failed, QStringList{Data(kMime)});
    EXPECT_EQ(ReadAll(Data(kEntry)), ExpectedDesktopEntry("/usr/bin/vesk"));
    EXPECT_EQ(TakeToolLog(), ToolLogFor({"applications"}));
}

// Start-up asks for the files once the window is shown and goes on at once:
// they are written when the event loop runs, on a worker thread.
TEST(DesktopIntegrationStartTest, FilesComeOnceTheEventLoopRuns) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString entry = data.filePath(kEntry);

    CDesktopIntegration::UpdateAfterStart("/home/me/vesk/build/shell/vesk");
    EXPECT_FALSE(QFileInfo::exists(entry)); // nothing before the loop runs
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(data.filePath(kSvgIconFiles[1][0])) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(50);
    }
    QThreadPool::globalInstance()->waitForDone();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(ReadAll(entry), ExpectedDesktopEntry("/home/me/vesk/build/shell/vesk"));
    EXPECT_EQ(ReadAll(data.filePath(kMime)), ExpectedMimeInfo());
}

// Exec quotes the program path for the desktop's command line; TryExec, by
// which the desktop leaves the entry out once the program is gone, is a plain
// string with only the entry's own escapes.
TEST(DesktopIntegrationExecTest, ProgramPathIsQuotedAsTheDesktopReadsIt) {
    const char* const cases[][3] = {
        // path, Exec program, TryExec
        {"/usr/bin/vesk", "/usr/bin/vesk", "/usr/bin/vesk"},
        {"/opt/vesk-1.23/bin/vesk_x+y", "/opt/vesk-1.23/bin/vesk_x+y",
         "/opt/vesk-1.23/bin/vesk_x+y"},
        {"/home/me/my apps/vesk", "\"/home/me/my apps/vesk\"", "/home/me/my apps/vesk"},
        {"/home/me/$HOME/vesk", "\"/home/me/\\\\$HOME/vesk\"", "/home/me/$HOME/vesk"},
        {"/home/me/a\"b/vesk", "\"/home/me/a\\\\\"b/vesk\"", "/home/me/a\"b/vesk"},
        {"/home/me/a`b/vesk", "\"/home/me/a\\\\`b/vesk\"", "/home/me/a`b/vesk"},
        {"/home/me/back\\slash/vesk", "\"/home/me/back\\\\\\\\slash/vesk\"",
         "/home/me/back\\\\slash/vesk"},
        {"/home/me/100%/vesk", "\"/home/me/100%%/vesk\"", "/home/me/100%/vesk"},
        {"/home/me/it's;&|<>*?#()~/vesk", "\"/home/me/it's;&|<>*?#()~/vesk\"",
         "/home/me/it's;&|<>*?#()~/vesk"},
        {"/home/m\xc3\xbc/vesk", "\"/home/m\xc3\xbc/vesk\"", "/home/m\xc3\xbc/vesk"},
        {"/home/me/new\nline/vesk", "vesk", "vesk"},
        {"/home/me/tab\t/vesk", "vesk", "vesk"},
        {"", "\"\"", "vesk"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c[0]);
        EXPECT_EQ(CDesktopIntegration::ExecProgram(path).toStdString(), c[1]) << c[0];
        EXPECT_EQ(CDesktopIntegration::TryExecProgram(path).toStdString(), c[2]) << c[0];
    }
}

TEST(DesktopIntegrationDataHomeTest, FollowsXdgDataHomeWhenAbsolute) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString home = QDir::homePath();
    const struct {
        const char* value; // nullptr: unset
        QString expected;
    } cases[] = {
        {"/srv/data/", "/srv/data"},
        {"relative/data", home + "/.local/share"},
        {"", home + "/.local/share"},
        {nullptr, home + "/.local/share"},
    };
    for (const auto& c : cases) {
        if (c.value) {
            qputenv("XDG_DATA_HOME", c.value);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(CDesktopIntegration::DataHome(), c.expected) << (c.value ? c.value : "unset");
    }
    qputenv("XDG_DATA_HOME", saved);
}

// `cmake --install` of the whole build installs what the program writes
// when it is not installed, without the mark and with Exec "vesk" (the
// system's entry starts the program through PATH), and a layout that the
// installed program knows as installed; the build's own program is not.
TEST(DesktopIntegrationInstallTest, InstalledFilesAreTheWrittenOnesUnmarked) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VESK_CMAKE_COMMAND, {"--install", VESK_BINARY_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const auto files = CDesktopIntegration("vesk").Files();
    EXPECT_EQ(files.size(), kFileCount);
    for (const auto& entry : files) {
        QByteArray unmarked = entry.content;
        const qsizetype second = unmarked.indexOf('\n') + 1;
        unmarked.remove(second, unmarked.indexOf('\n', second) + 1 - second);
        EXPECT_EQ(ReadAll(prefix.filePath("share/" + entry.strRelativePath)), unmarked)
            << entry.strRelativePath.toStdString();
    }
    EXPECT_EQ(ReadAll(prefix.filePath(QStringLiteral("share/") + kEntry)),
              ExpectedDesktopEntry("vesk", false));
    EXPECT_TRUE(CDesktopIntegration::IsInstalled(prefix.filePath("bin/vesk"), prefix.path()));
    EXPECT_FALSE(CDesktopIntegration::IsInstalled(VESK_BINARY_DIR "/shell/vesk", prefix.path()));

    // The icons: each XPM drawing as PNG at its own size, pixel for pixel, and
    // no PNG scaled up from it (the SVG serves every other size), the SVG as
    // drawn.
    for (const auto& [folder, name, drawing16, drawing32] :
         {std::tuple{"apps", "vesk", "vesk16.xpm", "vesk32.xpm"},
          std::tuple{"mimetypes", "application-x-vesk-archive", "vskdoc16.xpm", "vskdoc32.xpm"}}) {
        const auto drawing = [](const char* file) {
            return QImage(QStringLiteral(VESK_SOURCE_DIR "/res/icons/") + file, "XPM")
                .convertToFormat(QImage::Format_ARGB32);
        };
        const auto png = [&prefix, folder, name](int size) {
            return prefix.filePath(
                QStringLiteral("share/icons/hicolor/%1x%1/%2/%3.png").arg(size).arg(folder, name));
        };
        EXPECT_EQ(QImage(png(16), "PNG").convertToFormat(QImage::Format_ARGB32), drawing(drawing16))
            << png(16).toStdString();
        EXPECT_EQ(QImage(png(32), "PNG").convertToFormat(QImage::Format_ARGB32), drawing(drawing32))
            << png(32).toStdString();
        for (int size : {48, 64, 128}) {
            EXPECT_FALSE(QFileInfo::exists(png(size))) << png(size).toStdString();
        }
        const QString svg =
            QStringLiteral("share/icons/hicolor/scalable/%1/%2.svg").arg(folder, name);
        EXPECT_EQ(ReadAll(prefix.filePath(svg)),
                  ReadAll(QStringLiteral(VESK_SOURCE_DIR "/res/icons/%1.svg").arg(name)))
            << svg.toStdString();
    }
}

} // namespace

namespace {

// With the real database tool the desktop learns that *.vsk is a Vesk archive.
TEST(DesktopIntegrationMimeDatabaseTest, RealDatabaseKnowsTheType) {
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        GTEST_SKIP() << "update-mime-database is not installed";
    }
    QTemporaryDir data;
    CDesktopIntegration("/usr/bin/vesk").Register(data.path());
    const QByteArray globs = ReadAll(data.filePath("mime/globs2"));
    EXPECT_TRUE(globs.contains("\n50:application/x-vesk-archive:*.vsk\n")) << globs.toStdString();
    EXPECT_TRUE(ReadAll(data.filePath("mime/icons"))
                    .contains("application/x-vesk-archive:application-x-vesk-archive"));
    EXPECT_TRUE(ReadAll(data.filePath("mime/application/x-vesk-archive.xml"))
                    .contains("<comment>Vesk Archive</comment>"));
}

// GLib, as file managers do, knows a description by its first bytes when its
// name lacks ".vsk": the binary form by "VESK", the text form by "TEXTVESK".
TEST(DesktopIntegrationMimeDatabaseTest, GioKnowsADescriptionWithoutItsExtension) {
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty() || QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        GTEST_SKIP() << "gio or update-mime-database is not installed";
    }
    QTemporaryDir data;
    QTemporaryDir files;
    CDesktopIntegration("/usr/bin/vesk").Register(data.path());
    const struct {
        const char* name;
        QByteArray content;
        const char* expected;
    } cases[] = {
        {"photos", QByteArray("VESK\x01\x01\x03\x00\x0a\x00photos.tar", 20),
         "application/x-vesk-archive"},
        {"notes", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=2\r\nnotes.txt\r\n\r\n",
         "application/x-vesk-archive"},
        {"renamed.txt", "TEXTVESK\r\nVer=1\r\n", "text/plain"}, // the name's type wins
        {"vesk-notes", "VES\nnot a description\n", "text/plain"},
    };
    for (const auto& c : cases) {
        WriteAll(files.filePath(c.name), c.content);
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path());
        env.insert("XDG_DATA_DIRS", "/usr/share");
        info.setProcessEnvironment(env);
        info.start(gio, {"info", "-a", "standard::content-type", files.filePath(c.name)});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(info.readAllStandardOutput().contains(QByteArray("standard::content-type: ") +
                                                          c.expected + "\n"))
            << c.name;
    }
}

} // namespace
