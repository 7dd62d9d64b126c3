// The window during a long copy: the bar moves within a piece (and with more
// than a hundred pieces, where the steps add nothing), the status bar keeps
// the run's text under the toolbar and the menus, and the commands dropped
// meanwhile show disabled.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/BackgroundStep.h"
#include "framework/DialogTestDriver.h"
#include "framework/FrameTestDriver.h"
#include "framework/IntervalTimer.h"
#include "framework/TestSeam.h"
#include "platform/File.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace testing_support;
namespace fs = std::filesystem;

std::string PieceName(unsigned n) {
    char name[32];
    std::snprintf(name, sizeof name, "photos.%03u", n);
    return name;
}

// Runs fn every few milliseconds on the interface thread while a step runs
// (the window's own timer).
class DuringSteps {
public:
    DuringSteps(CWnd& window, std::function<void()> fn) {
        m_timer.Start(window, 5, [fn] {
            if (CBackgroundStep::IsRunning()) {
                fn();
            }
        });
    }

private:
    CIntervalTimer m_timer;
};

class MovingProgress : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "out");
    }
    void TearDown() override { platform::File::SetDelayPerTransfer(0); }

    std::string Source() const { return dir / "src/photos.bin"; }
    std::string Description() const { return dir / "out/photos.vsk"; }

    // New of the source in pieces of pieceSize, no prompts, no checksums, the
    // description on a disk of its own.
    void ScriptNew(std::size_t pieceSize) const {
        CTestSeam& seam = CTestSeam::Get();
        seam.AnswerFileDialog(IDOK, Description());
        seam.AnswerFileDialog(IDOK, Source());
        seam.ExpectDialog<CArchiveParamsDlg>([pieceSize](CArchiveParamsDlg& d) {
            Click(d, IDC_DISK_USER);
            Type(d, IDC_SIZE, std::to_string(pieceSize));
            Click(d, IDC_CLUSTER_USER);
            Type(d, IDC_CLUSTER_SIZE, "1");
            Click(d, IDC_INCLUDE_DESCRIPTION); // off
            Click(d, IDC_WRITE_CHECKSUMS);     // off
            return IDOK;
        });
    }
    // Every position the bar takes while a step runs goes into m_duringSteps.
    void WatchBarDuringSteps(RunningApp& app) {
        app.Frame().ShowProgressBar();
        std::vector<int>* seen = &m_duringSteps;
        app.Bar()->OnValueChanged([seen](int value) {
            if (CBackgroundStep::IsRunning()) {
                seen->push_back(value);
            }
        });
    }

    TempDir dir;
    std::vector<int> m_duringSteps;
};

TEST_F(MovingProgress, TheBarMovesWithinAPieceAndBeyondAHundredPieces) {
    struct Case {
        const char* what;
        bool unpack;
        unsigned pieces;
        std::size_t pieceSize;
        std::uint32_t delay; // microseconds per transfer
        int below;           // a position below this is within the first piece
    };
    const Case cases[] = {
        {"New, one piece", false, 1, 24000, 20000, 100},
        {"Unpack, three pieces", true, 3, 8000, 40000, 33},
        {"New, 150 pieces: no steps at all", false, 150, 200, 1500, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestSeam::Get().Reset();
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        m_duringSteps.clear();
        const std::string original = PatternBytes(c.pieces * c.pieceSize - 10);
        WriteBytes(Source(), original);
        RunningApp app;
        if (c.unpack) {
            for (unsigned i = 0; i < c.pieces; ++i) {
                WriteBytes(dir / ("src/" + PieceName(i + 1)),
                           original.substr(i * c.pieceSize, c.pieceSize));
            }
            WriteBytes(dir / "src/photos.vsk", BinaryDescription("photos.bin", c.pieces));
            CTestSeam::Get().AnswerFileDialog(IDOK, dir / "src/photos.vsk");
            app.Open();
            ASSERT_EQ(app.Status(), "Vesk Archive Loaded");
            CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
        } else {
            ScriptNew(c.pieceSize);
        }
        WatchBarDuringSteps(app);
        app.Engine().m_nBufferLimit = 512;
        platform::File::SetDelayPerTransfer(c.delay);
        c.unpack ? app.Unpack() : app.New();
        platform::File::SetDelayPerTransfer(0);

        EXPECT_EQ(app.Status(), c.unpack ? "Vesk Archive Unpacked" : "Vesk Archive Created");
        ASSERT_FALSE(m_duringSteps.empty()) << "the bar never moved while the copy ran";
        EXPECT_GT(m_duringSteps.front(), 0);
        EXPECT_LT(m_duringSteps.front(), c.below)
            << "the first move was not within the first piece";
        EXPECT_TRUE(std::is_sorted(m_duringSteps.begin(), m_duringSteps.end()));
        EXPECT_LE(m_duringSteps.back(), 100); // full once every byte is in, before the end
        // The run ends as ever: full, then empty.
        ASSERT_NE(app.Bar(), nullptr);
        EXPECT_EQ(app.Bar()->Value(), 0);
        std::string joined;
        if (c.unpack) {
            joined = ReadBytes(dir / "out/photos.bin");
        } else {
            for (unsigned k = 1; k <= c.pieces; ++k) {
                joined += ReadBytes(dir / ("out/" + PieceName(k)));
            }
        }
        EXPECT_EQ(joined, original);
    }
}

TEST_F(MovingProgress, DuringACopyTheStatusKeepsTheRunsTextAndTheCommandsShowDisabled) {
    WriteBytes(Source(), PatternBytes(16000));
    RunningApp app;
    CMainFrame& frame = app.Frame();

    struct Seen {
        std::string afterHover, afterLeave, afterMenu;
        std::vector<std::string> enabled; // commands that looked live
        int items = 0;
    } seen;
    bool looked = false;
    DuringSteps during(frame, [&] {
        if (looked) {
            return;
        }
        looked = true;
        // The pointer goes over the Unpack button and off it again, then the
        // File menu opens, an item is highlighted, and the menu closes.
        frame_test::PointAtToolButton(frame, ID_FILE_UNPACK);
        seen.afterHover = app.Status();
        frame_test::LeaveToolButton(frame, ID_FILE_UNPACK);
        seen.afterLeave = app.Status();
        frame_test::OpenMenu(frame, 0);
        frame_test::HighlightMenuItem(frame, ID_FILE_OPEN);
        std::vector<frame_test::ShownItem> shown = frame_test::MenuItemsShown(frame, 0);
        for (const frame_test::ShownItem& button : frame_test::ToolButtonsShown(frame)) {
            shown.push_back(button);
        }
        for (const frame_test::ShownItem& item : shown) {
            ++seen.items;
            if (item.enabled) {
                seen.enabled.push_back(item.name);
            }
        }
        frame_test::CloseMenu(frame);
        seen.afterMenu = app.Status();
    });
    ScriptNew(4000);
    app.Engine().m_nBufferLimit = 512;
    platform::File::SetDelayPerTransfer(2000);
    app.New();
    platform::File::SetDelayPerTransfer(0);

    ASSERT_TRUE(looked);
    EXPECT_EQ(seen.afterHover, "Creating Vesk Archive...");
    EXPECT_EQ(seen.afterLeave, "Creating Vesk Archive...");
    EXPECT_EQ(seen.afterMenu, "Creating Vesk Archive...");
    EXPECT_GT(seen.items, 5);
    EXPECT_EQ(seen.enabled, std::vector<std::string>{});
    EXPECT_EQ(app.Status(), "Vesk Archive Created");

    // Once the command has ended the commands are live again, and a prompt
    // shows and gives way to "Ready" as it always has.
    EXPECT_TRUE(app.CommandEnabled(ID_FILE_NEW));
    EXPECT_TRUE(app.CommandEnabled(ID_FILE_OPEN));
    EXPECT_FALSE(frame_test::ToolButtonEnabled(frame, ID_FILE_UNPACK)); // New loads no archive
    frame_test::PointAtToolButton(frame, ID_FILE_NEW);
    EXPECT_NE(app.Status(), "Vesk Archive Created");
    frame_test::LeaveToolButton(frame, ID_FILE_NEW);
    EXPECT_EQ(app.Status(), "Ready");
}

} // namespace
