#include "shell/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QtPrint.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <map>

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

QByteArray ExpectedDesktopEntry(const QByteArray& exec) {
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

const QByteArray kExpectedMimeInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-vesk-archive\">\n"
    "    <comment>Vesk Archive</comment>\n"
    "    <icon name=\"application-x-vesk-archive\"/>\n"
    "    <glob pattern=\"*.vsk\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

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

class DesktopIntegrationTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_tools.isValid());
        // Stand-ins for the database tools: each notes its argument.
        for (const char* tool : {"update-desktop-database", "update-mime-database"}) {
            const QString path = m_tools.filePath(tool);
            WriteAll(path, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" +
                               QFile::encodeName(ToolLog()) + "\"\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString Data(const QString& relative) const { return m_data.filePath(relative); }
    QString ToolLog() const { return m_tools.filePath("log"); }
    QByteArray TakeToolLog() const {
        const QByteArray log = QFileInfo::exists(ToolLog()) ? ReadAll(ToolLog()) : QByteArray();
        QFile::remove(ToolLog());
        return log;
    }
    CDesktopIntegration::CResult Register(const QString& program = "/usr/bin/vesk") const {
        return CDesktopIntegration(program, {m_tools.path()}).Register(m_data.path());
    }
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
};

const char* const kIconFiles[][2] = {
    {"icons/hicolor/16x16/apps/vesk.xpm", "vesk16.xpm"},
    {"icons/hicolor/32x32/apps/vesk.xpm", "vesk32.xpm"},
    {"icons/hicolor/16x16/mimetypes/application-x-vesk-archive.xpm", "vskdoc16.xpm"},
    {"icons/hicolor/32x32/mimetypes/application-x-vesk-archive.xpm", "vskdoc32.xpm"},
};

TEST_F(DesktopIntegrationTest, FirstStartWritesEveryFileAndRefreshesBothDatabases) {
    const auto result = Register();
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(ReadAll(Data("applications/vesk.desktop")), ExpectedDesktopEntry("/usr/bin/vesk"));
    EXPECT_EQ(ReadAll(Data("mime/packages/vesk.xml")), kExpectedMimeInfo);
    for (const auto& icon : kIconFiles) {
        EXPECT_EQ(ReadAll(Data(icon[0])),
                  ReadAll(QStringLiteral(VESK_SOURCE_DIR "/res/icons/") + icon[1]))
            << icon[0];
    }
    EXPECT_EQ(result.written.size(), 2 + std::size(kIconFiles));
    EXPECT_EQ(TakeToolLog(), "update-desktop-database " + QFile::encodeName(Data("applications")) +
                                 "\nupdate-mime-database " + QFile::encodeName(Data("mime")) +
                                 "\n");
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
         [](auto& t) { WriteAll(t.Data("mime/packages/vesk.xml"), "<mime-info/>\n"); },
         "/usr/bin/vesk",
         {"mime/packages/vesk.xml"},
         "update-mime-database %D/mime\n"},
        {"deleted icon",
         [](auto& t) { QFile::remove(t.Data(kIconFiles[1][0])); },
         "/usr/bin/vesk",
         {kIconFiles[1][0]},
         ""},
        {"entry one byte longer",
         [](auto& t) {
             WriteAll(t.Data("applications/vesk.desktop"),
                      ExpectedDesktopEntry("/usr/bin/vesk") + "\n");
         },
         "/usr/bin/vesk",
         {"applications/vesk.desktop"},
         "update-desktop-database %D/applications\n"},
        {"program moved",
         [](auto&) {},
         "/opt/vesk/bin/vesk",
         {"applications/vesk.desktop"},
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
    EXPECT_EQ(ReadAll(Data("applications/vesk.desktop")),
              ExpectedDesktopEntry("/opt/vesk/bin/vesk"));
}

TEST_F(DesktopIntegrationTest, MissingToolsAreFine) {
    QTemporaryDir noTools;
    const auto result =
        CDesktopIntegration("/usr/bin/vesk", {noTools.path()}).Register(m_data.path());
    EXPECT_EQ(result.written.size(), 2 + std::size(kIconFiles));
    EXPECT_TRUE(result.toolsRun.isEmpty());
    EXPECT_EQ(ReadAll(Data("mime/packages/vesk.xml")), kExpectedMimeInfo);
}

TEST_F(DesktopIntegrationTest, AFolderThatCannotBeMadeIsReportedNotFatal) {
    WriteAll(Data("mime"), "a file where a folder should be");
    const auto result = Register();
    EXPECT_EQ(result.failed, QStringList{Data("mime/packages/vesk.xml")});
    EXPECT_EQ(ReadAll(Data("applications/vesk.desktop")), ExpectedDesktopEntry("/usr/bin/vesk"));
    EXPECT_EQ(TakeToolLog(),
              "update-desktop-database " + QFile::encodeName(Data("applications")) + "\n");
}

TEST(DesktopIntegrationExecTest, ProgramPathIsQuotedAsTheDesktopReadsIt) {
    const char* const cases[][2] = {
        {"/usr/bin/vesk", "/usr/bin/vesk"},
        {"/opt/vesk-1.23/bin/vesk_x+y", "/opt/vesk-1.23/bin/vesk_x+y"},
        {"/home/me/my apps/vesk", "\"/home/me/my apps/vesk\""},
        {"/home/me/$HOME/vesk", "\"/home/me/\\\\$HOME/vesk\""},
        {"/home/me/a\"b/vesk", "\"/home/me/a\\\\\"b/vesk\""},
        {"/home/me/a`b/vesk", "\"/home/me/a\\\\`b/vesk\""},
        {"/home/me/back\\slash/vesk", "\"/home/me/back\\\\\\\\slash/vesk\""},
        {"/home/me/100%/vesk", "\"/home/me/100%%/vesk\""},
        {"/home/me/it's;&|<>*?#()~/vesk", "\"/home/me/it's;&|<>*?#()~/vesk\""},
        {"/home/m\xc3\xbc/vesk", "\"/home/m\xc3\xbc/vesk\""},
        {"/home/me/new\nline/vesk", "vesk"},
        {"/home/me/tab\t/vesk", "vesk"},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDesktopIntegration::ExecProgram(QString::fromUtf8(c[0])).toStdString(), c[1])
            << c[0];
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

// `cmake --install` installs the same files that the program writes, byte for
// byte (its desktop entry starts the program by name).
TEST(DesktopIntegrationInstallTest, InstalledFilesMatchWhatTheProgramWrites) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VESK_CMAKE_COMMAND,
                  {"--install", VESK_BINARY_DIR "/shell", "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const auto files = CDesktopIntegration("vesk").Files();
    EXPECT_EQ(files.size(), 2 + std::size(kIconFiles));
    for (const auto& entry : files) {
        EXPECT_EQ(ReadAll(prefix.filePath("share/" + entry.strRelativePath)), entry.content)
            << entry.strRelativePath.toStdString();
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

} // namespace
