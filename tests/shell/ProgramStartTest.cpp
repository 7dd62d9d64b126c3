// The built `vesk` program started with the shell's print and DDE switches, as
// a desktop's "Print" entry starts it: it starts its window as without them
// and runs until it is ended, instead of failing at start.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>

namespace {

TEST(ProgramStart, ThePrintAndDdeSwitchesStartTheWindowAsWithoutThem) {
    const QString program = QStringLiteral(VESK_BINARY_DIR "/shell/vesk");
    if (!QFile::exists(program)) {
        GTEST_SKIP() << program.toStdString() << " is not built";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString description = dir.filePath("photos.vsk");
    {
        QFile file(description);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("VESK\x01\x01\x02\x00\x0a\x00photos.jpg", 20));
    }
    // The desktop entry is written once the window is shown (the test's own
    // data folder, set by its main).
    const QString entry = qEnvironmentVariable("XDG_DATA_HOME") +
                          QStringLiteral("/applications/org.orvane.Vesk.desktop");
    ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
    const QStringList cases[] = {
        {"-p", description},
        {"-pt", description, "Printer", "Driver", "Port"},
        {"-PT", description},
        {"-dde", description},
        {"-DDE"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile::remove(entry);
        QProcess vesk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        vesk.setProcessEnvironment(env);
        vesk.start(program, args);
        ASSERT_TRUE(vesk.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!QFile::exists(entry) && vesk.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline) {
            vesk.waitForFinished(20);
        }
        ASSERT_EQ(vesk.state(), QProcess::Running)
            << "ended at start: status " << vesk.exitCode() << ", "
            << (vesk.exitStatus() == QProcess::CrashExit ? "crashed" : "exited") << "\n"
            << vesk.readAllStandardError().toStdString();
        EXPECT_TRUE(QFile::exists(entry)) << "the window was not shown";
        ASSERT_EQ(::kill(static_cast<pid_t>(vesk.processId()), SIGTERM), 0);
        ASSERT_TRUE(vesk.waitForFinished(10000));
        EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vesk.exitCode(), 128 + SIGTERM);
    }
}

} // namespace
