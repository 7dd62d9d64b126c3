// The window at the system's scale: the run is started at 96 DPI, and again
// at 192 in a Wine prefix of its own (VESK_TEST_DPI says which). The program
// is system DPI aware, as vesk.exe is: what it draws grows with the scale.
#include "../FakeApp.h"

#include "framework/Dialog.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

// After the program's ids: the system's headers name some of them too.
#include "framework/win32/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

int ExpectedDpi() {
    const char* dpi = std::getenv("VESK_TEST_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// A child's rectangle in the frame's client coordinates.
RECT InFrame(HWND frame, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(Dpi, TheProgramSeesTheScaleTheRunWasStartedWith) {
    EXPECT_EQ(SystemDpi(), ExpectedDpi());
}

TEST(Dpi, ADialogsUnitsGrowWithTheScale) {
    RegisterVeskDialogTemplates();
    CDialog dialog(IDD_SETTINGS);
    CRect unit;
    CTestSeam::Get().ExpectDialog([&](CWnd& wnd) {
        // A character cell: 4 by 8 dialog units.
        unit = static_cast<CDialog&>(wnd).MapDialogRect(CRect(0, 0, 4, 8));
        return static_cast<int>(IDCANCEL);
    });
    dialog.DoModal();
    // The template's 8-point font: 8/72 of an inch high at least, and no
    // more than twice that.
    const int points = 8 * ExpectedDpi() / 72;
    EXPECT_GE(unit.Height(), points);
    EXPECT_LE(unit.Height(), 2 * points);
    EXPECT_GE(unit.Width(), points / 3);
}

TEST(Dpi, TheFramesPartsLieInsideItAndDoNotOverlap) {
    FakeProgram program;
    ASSERT_NE(program.frame, nullptr);
    HWND frame = program.frame->GetSafeHwnd();
    RECT client{};
    GetClientRect(frame, &client);
    const RECT toolbar = InFrame(frame, program.frame->m_wndToolBar.GetSafeHwnd());
    const RECT status = InFrame(frame, program.frame->m_wndStatusBar.GetSafeHwnd());
    const RECT view = InFrame(frame, program.view->GetSafeHwnd());
    // The toolbar along the top, the status bar along the bottom, the list between.
    EXPECT_EQ(toolbar.top, 0);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_GE(view.top, toolbar.bottom);
    EXPECT_LE(view.bottom, status.top);
    EXPECT_GT(view.bottom - view.top, 0);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.right, client.right);

    // Each button inside the bar, whole.
    HWND bar = program.frame->m_wndToolBar.GetSafeHwnd();
    const int count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        RECT button{};
        ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(&button)));
        EXPECT_LE(button.bottom, toolbar.bottom - toolbar.top) << "button " << i;
        EXPECT_LE(button.right, toolbar.right - toolbar.left) << "button " << i;
    }
    // The status bar's text fits its height: the bar's font at the scale.
    HWND statusBar = program.frame->m_wndStatusBar.GetSafeHwnd();
    HDC dc = GetDC(statusBar);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(statusBar, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);
    EXPECT_GE(status.bottom - status.top, metrics.tmHeight);
    EXPECT_GE(metrics.tmHeight, 8 * ExpectedDpi() / 72);
    // The progress pane inside the bar.
    CRect pane;
    program.frame->m_wndStatusBar.GetItemRect(1, &pane);
    EXPECT_LE(pane.right, status.right - status.left);
    EXPECT_LE(pane.bottom, status.bottom - status.top);
    EXPECT_GT(pane.Width(), 0);
}

} // namespace
