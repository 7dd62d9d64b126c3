#include "FakeApp.h"

#include "framework/ScreenAreas.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "framework/OuterSize.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMoveEvent>
#endif

#include <string>
#include <vector>

namespace {

#ifndef _WIN32
// Qt only: an X11 window manager tells the frame of a window late. A Windows
// window's frame is the system's own, known when the window is made.
// A window manager that tells its frame only once it has taken the shown
// window, as one does on X11: the frame counts as nothing until then.
class LateFrame : public ::testing::Test {
protected:
    void SetUp() override {
        COuterSize::SetMarginsQuery([this](const QWidget&) { return frame; });
    }
    void TearDown() override { COuterSize::SetMarginsQuery({}); }

    // The manager reparents the window: it moves, and the frame is known.
    void ManagerTakesIt(const QMargins& margins) {
        frame = margins;
        QMoveEvent moved(window.pos() + QPoint(margins.left(), margins.top()), window.pos());
        QCoreApplication::sendEvent(&window, &moved);
    }
    QSize Outer() const { return window.size().grownBy(frame); }

    QMargins frame;
    QMainWindow window;
    CWnd wnd{&window};
};

TEST_F(LateFrame, TheStoredSizeIsTheFramesEvenWhenTheFrameIsToldLate) {
    // Start: the stored outer size is applied before the frame is known.
    wnd.MoveWindow(105, 115, 430, 350, FALSE);
    EXPECT_EQ(window.size(), QSize(430, 350)); // nothing to take off yet
    window.show();
    ManagerTakesIt(QMargins(1, 24, 1, 1));
    EXPECT_EQ(window.size(), QSize(428, 325));
    EXPECT_EQ(Outer(), QSize(430, 350)); // what is saved at close: the numbers it started with
    // A frame that grows later (the manager's second word) is taken off as well.
    ManagerTakesIt(QMargins(2, 30, 2, 2));
    EXPECT_EQ(Outer(), QSize(430, 350));

    // The user sizes the window: that size stands, whatever the frame does next.
    window.resize(500, 400);
    ManagerTakesIt(QMargins(1, 24, 1, 1));
    EXPECT_EQ(window.size(), QSize(500, 400));

    // A size set once the frame is known is the outer size at once (reset settings).
    wnd.SetWindowPos(&CWnd::wndTop, 10, 20, 430, 350, SWP_SHOWWINDOW);
    EXPECT_EQ(Outer(), QSize(430, 350));
}

TEST_F(LateFrame, AMaximisedWindowIsLeftToTheManager) {
    wnd.MoveWindow(105, 115, 430, 350, FALSE);
    window.showMaximized();
    const QSize maximised = window.size();
    ManagerTakesIt(QMargins(1, 24, 1, 1));
    EXPECT_EQ(window.size(), maximised);
}

#endif

TEST(OuterSize, AFrameKnownAtCreationIsTakenOffAtOnce) {
    FakeProgram program;
    ASSERT_NE(program.frame, nullptr);
#ifndef _WIN32
    // The offscreen platform draws a frame of its own, known before showing.
    QWidget* window = program.frame->GetSafeHwnd();
    const QMargins frame = COuterSize::FrameMargins(*window);
    EXPECT_EQ(window->size(), QSize(430, 350).shrunkBy(frame));
#endif
    CRect outer;
    program.frame->GetWindowRect(&outer);
    EXPECT_EQ(outer, CRect(30, 40, 460, 390));

    // Saved and applied again, three times: the same four numbers.
    for (int start = 0; start < 3; ++start) {
        program.frame->MoveWindow(outer, FALSE);
        CRect again;
        program.frame->GetWindowRect(&again);
        EXPECT_EQ(again, CRect(30, 40, 460, 390)) << "start " << start;
    }
}

TEST(ScreenAreas, AWindowIsUsableWhen100By50PixelsLieOnOneScreen) {
    // A 1920 x 1050 work area and, to its right, a second screen.
    const std::vector<CRect> screens = {CRect(0, 0, 1920, 1050), CRect(1920, 0, 3200, 1024)};
    struct Case {
        CRect rect;
        bool usable;
        const char* what;
    };
    const Case cases[] = {
        {CRect(105, 115, 535, 465), true, "the reset place"},
        {CRect(5000, 3000, 5430, 3350), false, "off every screen"},
        {CRect(1878, 1043, 2308, 1393), false, "42 x 7 pixels showing"},
        {CRect(-330, 100, 100, 450), true, "100 pixels showing at the left edge"},
        {CRect(-331, 100, 99, 450), false, "99 pixels showing at the left edge"},
        {CRect(500, 1000, 930, 1350), true, "50 pixels above the bottom edge"},
        {CRect(500, 1001, 930, 1351), false, "49 pixels above the bottom edge"},
        {CRect(500, -300, 930, 50), true, "50 pixels below the top edge"},
        {CRect(1860, 500, 1980, 800), false, "60 pixels on each of two screens"},
        {CRect(1820, 500, 2020, 800), true, "100 pixels on the second screen"},
        {CRect(2000, 1000, 2430, 1350), false, "below the shorter second screen but one"},
        {CRect(3100, 900, 3530, 1250), true, "100 x 124 at the second screen's corner"},
        {CRect(100, 100, 100, 100), false, "nothing at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRectUsable(c.rect, screens), c.usable) << c.what;
    }
    EXPECT_FALSE(IsRectUsable(CRect(105, 115, 535, 465), {})) << "no screen";
}

TEST(ScreenAreas, TheProgramsOwnScreensAreAsked) {
    const std::vector<CRect> areas = AvailableScreenAreas();
    ASSERT_FALSE(areas.empty());
    const CRect& first = areas.front();
    EXPECT_TRUE(IsRectUsableOnSomeScreen(
        CRect(first.left + 10, first.top + 10, first.left + 440, first.top + 360)));
    EXPECT_FALSE(IsRectUsableOnSomeScreen(
        CRect(first.right + 5000, first.bottom + 3000, first.right + 5430, first.bottom + 3350)));
}

} // namespace
