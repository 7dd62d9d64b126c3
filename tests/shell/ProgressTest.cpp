// The progress bar over status-bar pane 1: shown once, stepped up to 100,
// set, and kept over its pane.
#include "VeskProgram.h"

#include "res/ResourceIds.h"

#include "engine/CopyCounter.h"
#include "framework/BackgroundStep.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        m_program = std::make_unique<VeskProgram>();
        ASSERT_TRUE(m_program->started);
        m_frame = m_program->Frame();
    }
    // What the user sees: the bar's value.
    int BarValue() const {
        auto* bar = qobject_cast<QProgressBar*>(m_frame->m_wndProgress.GetSafeHwnd());
        return bar != nullptr ? bar->value() : -1;
    }
    CRect Pane1() const {
        CRect pane;
        m_frame->m_wndStatusBar.GetItemRect(1, &pane);
        return pane;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            m_frame->StepProgress();
        }
    }

    std::unique_ptr<VeskProgram> m_program;
    CMainFrame* m_frame = nullptr;
};

TEST_F(ProgressTest, ShownOverPane1AsAChildOfTheStatusBar) {
    EXPECT_FALSE(m_frame->m_wndProgress.IsWindow());
    m_frame->ShowProgressBar();

    ASSERT_TRUE(m_frame->m_wndProgress.IsWindow());
    EXPECT_EQ(m_frame->m_wndProgress.GetParent(), &m_frame->m_wndStatusBar);
    EXPECT_EQ(m_frame->m_wndProgress.GetDlgCtrlID(), 1);
    EXPECT_TRUE(m_frame->m_wndProgress.IsWindowVisible());
    EXPECT_EQ(m_frame->m_wndProgress.GetChildRect(), Pane1());
    int lower = -1;
    int upper = -1;
    m_frame->m_wndProgress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(m_frame->m_wndProgress.GetStep(), 1);
    EXPECT_EQ(BarValue(), 0);
}

TEST_F(ProgressTest, ShowingTwiceKeepsThePosition) {
    m_frame->ShowProgressBar();
    Steps(30);
    m_frame->ShowProgressBar();
    EXPECT_EQ(m_frame->m_nProgressPos, 30);
    EXPECT_EQ(BarValue(), 30);
}

TEST_F(ProgressTest, StepsAndSetsStopAtTheTop) {
    const struct {
        const char* what;
        int setFirst; // -1: no SetProgress before the steps
        int steps;
        int expected;
    } cases[] = {
        {"150 steps: full after 100, the rest do nothing", -1, 150, 100},
        {"set 40, then 70 steps: 60 of them step", 40, 70, 100},
        {"set 100, then a step: nothing", 100, 1, 100},
        {"set 0, then a step: at 1", 0, 1, 1},
    };
    m_frame->ShowProgressBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_frame->SetProgress(0);
        if (c.setFirst >= 0) {
            m_frame->SetProgress(c.setFirst);
        }
        Steps(c.steps);
        EXPECT_EQ(m_frame->m_nProgressPos, c.expected);
        EXPECT_EQ(BarValue(), c.expected);
    }
}

TEST_F(ProgressTest, BeforeTheBarIsShownStepsDoNothingAndSetOnlyCounts) {
    Steps(5);
    EXPECT_EQ(m_frame->m_nProgressPos, 0);
    m_frame->SetProgress(40);
    EXPECT_EQ(m_frame->m_nProgressPos, 40);
    EXPECT_FALSE(m_frame->m_wndProgress.IsWindow());
    // Showing starts the count afresh.
    m_frame->ShowProgressBar();
    EXPECT_EQ(m_frame->m_nProgressPos, 0);
    EXPECT_EQ(BarValue(), 0);
}

TEST_F(ProgressTest, ResizingKeepsTheBarOverPane1) {
    m_frame->ShowProgressBar();
    const CRect before = Pane1();
    m_frame->MoveWindow(50, 60, 700, 420);
    const CRect after = Pane1();
    EXPECT_NE(after, before) << "the pane did not move; the test shows nothing";
    EXPECT_EQ(m_frame->m_wndProgress.GetChildRect(), after);
}

TEST_F(ProgressTest, HidingTheStatusBarHidesTheBar) {
    m_frame->ShowProgressBar();
    m_frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(m_frame->m_wndStatusBar.IsWindowVisible());
    EXPECT_FALSE(m_frame->m_wndProgress.IsWindowVisible());
    m_frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(m_frame->m_wndProgress.IsWindowVisible());
}

} // namespace

namespace {

// A copy followed during background steps: the bar moves on with the bytes,
// never back, never behind the steps, and the command's SetProgress ends it.
TEST_F(ProgressTest, AFollowedCopyMovesTheBarDuringStepsOnlyForwardUntilTheCommandSetsIt) {
    m_frame->ShowProgressBar();
    engine::CopyCounter counter;
    counter.Restart(1000, 4);
    counter.BeginPiece(0, 0, 250);
    m_frame->FollowCopy(&counter);
    // Long enough for the timer to read the counter more than once.
    const auto step = [&counter](std::uint64_t bytes) {
        CBackgroundStep::Run([&counter, bytes] {
            counter.Set(bytes);
            std::this_thread::sleep_for(
                std::chrono::milliseconds(3 * CMainFrame::kCopyTickMilliseconds));
        });
    };
    step(200);
    EXPECT_EQ(BarValue(), 20);
    // Between steps nothing is read; the steps do not pull the bar back.
    counter.Set(240);
    QTest::qWait(2 * CMainFrame::kCopyTickMilliseconds);
    EXPECT_EQ(BarValue(), 20);
    Steps(3);
    EXPECT_EQ(m_frame->m_nProgressPos, 3);
    EXPECT_EQ(BarValue(), 20);
    Steps(22);
    EXPECT_EQ(BarValue(), 25);
    // A piece given up sets the bytes back: the bar stays.
    counter.BeginPiece(1, 250, 250);
    step(250);
    EXPECT_EQ(BarValue(), 25);
    step(600);
    EXPECT_EQ(BarValue(), 60);

    m_frame->SetProgress(0);
    step(900);
    EXPECT_EQ(BarValue(), 0);
    Steps(1);
    EXPECT_EQ(BarValue(), 1);
}

} // namespace
