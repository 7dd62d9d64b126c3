/*
 * Tests the checks made at program start, which print the help or the version, refuse a start with
 * no display, or let it go on. The table cases call Check in the test process with made-up
 * arguments, a made-up environment and string streams, so the machine's own display plays no part.
 * Two later tests start the built program and the run script as child processes and compare what
 * they print with the strings CStartupChecks returns. Another covers the removal of the desktop
 * flag from argv.
 */
#include "shell/StartupChecks.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct StartCase {
    const char* name;
    std::vector<const char*> args;
    std::map<std::string, std::string> env;
    int expectedExit; // -1: start-up goes on
    std::string expectedOut;
    std::string expectedErr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartCase; without it a failure would show the raw bytes of the row.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNoDisplay = CStartupChecks::NoDisplayMessage() + "\n";

class StartupCheckTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupCheckTest, EndsOrGoesOnAsTheUserExpects) {
    const StartCase& c = GetParam();
    // The null goes after the last argument but is not counted, as in main: {"vesk", "--version"}
    // gives argc 2 and argv[2] null.
    std::vector<const char*> argv = c.args;
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    // Answers as getenv does: a name absent from the map gives null, while DISPLAY mapped to ""
    // gives an empty string. The table expects both to count as no display.
    const auto env = [&c](const char* name) -> const char* {
        const auto it = c.env.find(name);
        return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const std::optional<int> exitCode =
        CStartupChecks::Check(static_cast<int>(c.args.size()), argv.data(), out, err, env);
    EXPECT_EQ(exitCode.value_or(-1), c.expectedExit);
    EXPECT_EQ(out.str(), c.expectedOut);
    EXPECT_EQ(err.str(), c.expectedErr);
}

// The platform argument wins over QT_QPA_PLATFORM, so "-platform xcb" ends with 1 although the
// variable says offscreen. In a list, one platform that needs no server is enough:
// "wayland;offscreen" goes on, "wayland;xcb" does not. Each row's name becomes part of a test
// name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCheckTest,
    ::testing::Values(
        StartCase{"VersionWithoutDisplay", {"vesk", "--version"}, {}, 0, "Vesk Version 1.23\n", ""},
        StartCase{"VersionAfterAFile",
                  {"vesk", "a.vsk", "--version"},
                  {{"DISPLAY", ":0"}},
                  0,
                  "Vesk Version 1.23\n",
                  ""},
        StartCase{"HelpWithoutDisplay", {"vesk", "--help"}, {}, 0, CStartupChecks::HelpText(), ""},
        StartCase{
            "ShortHelpAfterAFile", {"vesk", "a.vsk", "-h"}, {}, 0, CStartupChecks::HelpText(), ""},
        StartCase{"NothingSet", {"vesk"}, {}, 1, "", kNoDisplay},
        StartCase{"EmptyDisplay", {"vesk", "a.vsk"}, {{"DISPLAY", ""}}, 1, "", kNoDisplay},
        StartCase{"X11", {"vesk"}, {{"DISPLAY", ":0"}}, -1, "", ""},
        StartCase{"Wayland", {"vesk"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, -1, "", ""},
        StartCase{"Offscreen", {"vesk"}, {{"QT_QPA_PLATFORM", "offscreen"}}, -1, "", ""},
        StartCase{"MinimalWithOption",
                  {"vesk"},
                  {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}},
                  -1,
                  "",
                  ""},
        StartCase{"XcbAsked", {"vesk"}, {{"QT_QPA_PLATFORM", "xcb"}}, 1, "", kNoDisplay},
        StartCase{"OnlyDisplayServers",
                  {"vesk"},
                  {{"QT_QPA_PLATFORM", "wayland;xcb"}},
                  1,
                  "",
                  kNoDisplay},
        StartCase{"FallbackWithoutServer",
                  {"vesk"},
                  {{"QT_QPA_PLATFORM", "wayland;offscreen"}},
                  -1,
                  "",
                  ""},
        StartCase{"PlatformArgument", {"vesk", "-platform", "offscreen"}, {}, -1, "", ""},
        StartCase{"PlatformArgumentWithEquals", {"vesk", "--platform=offscreen"}, {}, -1, "", ""},
        StartCase{"ArgumentBeatsEnvironment",
                  {"vesk", "-platform", "xcb"},
                  {{"QT_QPA_PLATFORM", "offscreen"}},
                  1,
                  "",
                  kNoDisplay}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupChecksTest, NoDisplayMessageIsOneLineNamingTheWayOut) {
    const std::string message = CStartupChecks::NoDisplayMessage();
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(message.rfind("vesk: ", 0), 0u);
    EXPECT_NE(message.find("vesk-cli"), std::string::npos);
}

// The built program prints its help and its version with no display and no
// Qt platform named, and starts nothing.
TEST(StartupChecksTest, HelpAndVersionNeedNoDisplay) {
    // The child gets PATH and nothing else, so display variables of the machine running the tests
    // cannot reach it.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    for (const auto& [flag, expected] :
         {std::pair{"--help", CStartupChecks::HelpText()},
          std::pair{"--version", std::string(CStartupChecks::kVersionText) + "\n"}}) {
        QProcess vesk;
        vesk.setProcessEnvironment(env);
        vesk.start(VESK_BINARY_DIR "/shell/vesk", {flag});
        ASSERT_TRUE(vesk.waitForFinished(10000)) << flag;
        EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit) << flag;
        EXPECT_EQ(vesk.exitCode(), 0) << flag;
        EXPECT_EQ(vesk.readAllStandardOutput().toStdString(), expected);
        EXPECT_EQ(vesk.readAllStandardError().toStdString(), "") << flag;
    }
}

struct FlagCase {
    std::vector<std::string> args;
    bool expectedFound;
    std::vector<std::string> expectedArgs;
};

TEST(StartupChecksTest, TakeDesktopFlagLeavesTheOtherArguments) {
    const FlagCase cases[] = {
        {{"vesk", "--from-desktop", "/a b.vsk"}, true, {"vesk", "/a b.vsk"}},
        {{"vesk", "/a.vsk", "--from-desktop"}, true, {"vesk", "/a.vsk"}},
        {{"vesk", "--from-desktop"}, true, {"vesk"}},
        {{"vesk", "--from-desktop", "--from-desktop", "x"}, true, {"vesk", "x"}},
        {{"vesk", "/a.vsk"}, false, {"vesk", "/a.vsk"}},
        {{"vesk"}, false, {"vesk"}},
    };
    for (const FlagCase& c : cases) {
        // A writable copy, because TakeDesktopFlag changes an array of char*. storage must not
        // grow or move once argv points into its strings.
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (std::string& arg : storage) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        EXPECT_EQ(CStartupChecks::TakeDesktopFlag(argc, argv.data()), c.expectedFound);
        // Stops here on a wrong count, because the loop below indexes expectedArgs up to argc.
        ASSERT_EQ(argc, static_cast<int>(c.expectedArgs.size()));
        for (int i = 0; i < argc; ++i) {
            EXPECT_EQ(argv[i], c.expectedArgs[i]);
        }
        // The closing null has to move down with the arguments: for "vesk --from-desktop" argc
        // goes from 2 to 1 and argv[1] must be null.
        EXPECT_EQ(argv[argc], nullptr);
    }
}

// `make run` where there is no display says the same one line as the program.
TEST(StartupChecksTest, RunScriptWithoutDisplaySaysTheSameLine) {
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    QProcess run;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", qEnvironmentVariable("HOME"));
    run.setProcessEnvironment(env);
    run.start("bash", {VESK_SOURCE_DIR "/scripts/run.sh", build.path()});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_NE(run.exitCode(), 0);
    // The whole of stderr is compared, so one extra line from the script or from bash fails the
    // test.
    EXPECT_EQ(run.readAllStandardError().toStdString(), kNoDisplay);
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "");
}

} // namespace
