// The built `vesk` program, ended by a signal as a terminal or the session
// ends it: it exits as a shell reports it (128 plus the signal's number) after
// removing any file it was writing under a temporary name, and a file-size
// limit makes a write fail instead of ending it.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>

namespace {

// The mask of a line such as "SigCgt:\t0000000000004002" in /proc/PID/status.
unsigned long long SignalMask(qint64 pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1), nullptr, 16);
        }
    }
    return 0;
}

constexpr unsigned long long Bit(int signal) {
    return 1ULL << (signal - 1);
}

TEST(ProgramSignals, AnInterruptedWindowEndsAsAShellReportsIt) {
    const QString program = QStringLiteral(VESK_BINARY_DIR "/shell/vesk");
    if (!QFile::exists(program)) {
        GTEST_SKIP() << program.toStdString() << " is not built";
    }
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        QProcess vesk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        vesk.setProcessEnvironment(env);
        vesk.start(program, {});
        ASSERT_TRUE(vesk.waitForStarted(10000));
        // Once the handlers are in place (they are the program's first step),
        // the signal is sent.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const unsigned long long caught = Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP) | Bit(SIGQUIT);
        while ((SignalMask(vesk.processId(), "SigCgt") & caught) != caught &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(SignalMask(vesk.processId(), "SigIgn") & Bit(SIGXFSZ), Bit(SIGXFSZ))
            << "a file-size limit would end the program instead of failing the write";
        ASSERT_EQ(::kill(static_cast<pid_t>(vesk.processId()), c.signal), 0);
        ASSERT_TRUE(vesk.waitForFinished(10000));
        EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(vesk.exitCode(), c.exitCode);
    }
}

} // namespace
