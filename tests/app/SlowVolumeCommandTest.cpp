// The window while a volume does not answer the question for its room (a dead
// network mount, a FUSE program that hangs): every such question is asked off
// the interface thread, so its timers, painting and input go on.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "HangingProbe.h"
#include "SlowMount.h"
#include "TempDir.h"
#include "framework/IntervalTimer.h"
#include "framework/TestSeam.h"
#include "platform/MountedVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace testing_support;

// The longest the interface thread may go without running its timers: well
// below a question's wait (2 s here, 20 s for the FUSE mount), and above what
// building the dialogs takes in a sanitized build on a busy machine.
constexpr long long kLongestGap = 1000;

// The longest time the interface thread went without running a timer of 10 ms
// (one of the window's own, as its progress bar's).
class TimerGaps {
public:
    using Clock = std::chrono::steady_clock;
    explicit TimerGaps(CWnd& window) : m_last(Clock::now()) {
        m_timer.Start(window, 10, [this] {
            m_longest = std::max(m_longest, SinceLast());
            m_last = Clock::now();
            ++m_ticks;
        });
    }
    long long LongestMilliseconds() const { return std::max(m_longest, SinceLast()); }
    int Ticks() const { return m_ticks; }

private:
    long long SinceLast() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_last).count();
    }

    CIntervalTimer m_timer;
    Clock::time_point m_last;
    long long m_longest = 0;
    int m_ticks = 0;
};

} // namespace

TEST(SlowVolumeCommand, APackOntoAVolumeThatDoesNotAnswerKeepsTheWindowAlive) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mount table to make up: it lists its drives itself";
#endif
    TempDir dir;
    const std::string stick = dir / "media/STICK";
    std::filesystem::create_directories(stick);
    // A made-up table: the answers it was not given stay with it.
    WriteBytes(dir / "mountinfo", "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "30 20 8:17 / " +
                                      stick + " rw - vfat /dev/sdb1 rw\n");
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = dir / "mountinfo";
    sources.sysDevBlock = dir / "none";
    sources.byLabel = dir / "none";
    sources.removablePlaces = {dir / "media/"};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    const std::string source = PatternBytes(2500);
    WriteBytes(dir / "photos.bin", source);
    {
        // Each question waits 2 seconds for the stick, which never answers.
        HangingProbe probe(std::chrono::milliseconds(2000));
        RunningApp app;
        CTestSeam& seam = CTestSeam::Get();
        seam.AnswerFileDialog(IDOK, stick + "/photos.vsk");
        seam.AnswerFileDialog(IDOK, dir / "photos.bin");
        seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
            AnswerSizeInBytes(d, "1000", true, true);
            return IDOK;
        });
        for (int i = 0; i < 4; ++i) {
            seam.AnswerMessageBox(IDOK); // the disk prompts
        }
        const auto start = std::chrono::steady_clock::now();
        const TimerGaps gaps(app.Frame());
        app.New();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ(app.Status(), "Vesk Archive Created");
        std::string joined;
        for (int n = 1; std::filesystem::exists(stick + "/photos.00" + std::to_string(n)); ++n) {
            joined += ReadBytes(stick + "/photos.00" + std::to_string(n));
        }
        EXPECT_EQ(joined, source);
        // The stick was asked and waited for, once, and no longer than that.
        EXPECT_FALSE(probe.Asked().empty());
        EXPECT_GE(seconds, 1.9);
        EXPECT_LT(seconds, 5.0);
        // Meanwhile the window ran its timers as ever.
        EXPECT_LT(gaps.LongestMilliseconds(), kLongestGap) << gaps.Ticks() << " ticks";
    }
    platform::MountedVolumes::SetSources(previous);
}

// The tests' FUSE file system, whose statfs sleeps 20 seconds as a dead
// network server's: a pack onto it and an unpack onto it, with the system's
// own mount table.
TEST(SlowVolumeCommand, APackAndAnUnpackOntoAMountWhoseStatfsHangsKeepTheWindowAlive) {
    SlowMount slow;
    if (!slow.Mounted()) {
        GTEST_SKIP() << slow.WhyNot();
    }
    TempDir dir;
    const std::string source = PatternBytes(2500);
    WriteBytes(dir / "photos.bin", source);
    RunningApp app;
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, slow / "photos.vsk");
    seam.AnswerFileDialog(IDOK, dir / "photos.bin");
    seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
        AnswerSizeInBytes(d, "1000", true, false);
        return IDOK;
    });
    const auto seconds = [](const std::function<void()>& command) {
        const auto start = std::chrono::steady_clock::now();
        command();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
        const TimerGaps gaps(app.Frame()); // while the command runs, not the test's own steps
        EXPECT_LT(seconds([&] { app.New(); }), 5.0);
        EXPECT_LT(gaps.LongestMilliseconds(), kLongestGap) << gaps.Ticks() << " ticks";
    }
    EXPECT_EQ(app.Status(), "Vesk Archive Created");

    // The archive is joined from elsewhere onto the mount. (Qt's file dialog
    // asks pathconf of the folder it opens in, on the interface thread: it
    // would wait for the mount itself were the archive there.)
    std::filesystem::create_directories(dir / "arc");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(slow.Path()))) {
        const std::string name = entry.path().filename().string();
        WriteBytes(dir / ("arc/" + name), ReadBytes(slow / name));
    }
    seam.AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
    app.Open();
    EXPECT_EQ(app.Status(), "Vesk Archive Loaded");
    seam.AnswerFileDialog(IDOK, slow / "joined.bin");
    {
        const TimerGaps gaps(app.Frame());
        EXPECT_LT(seconds([&] { app.Unpack(); }), 5.0);
        EXPECT_LT(gaps.LongestMilliseconds(), kLongestGap) << gaps.Ticks() << " ticks";
    }
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
    EXPECT_EQ(ReadBytes(slow / "joined.bin"), source);
}
