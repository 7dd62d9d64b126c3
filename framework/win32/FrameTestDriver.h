#pragma once

// For tests on Windows: the main frame as its user sees it, read from the
// system's own menu, toolbar and progress control, and time passing on the
// interface thread with its messages dispatched.

#include <functional>
#include <memory>
#include <string>

class CFrameWnd;
class CListCtrl;
class CProgressCtrl;
class CWnd;

namespace frame_test {

// Whether the command's menu item and toolbar button are enabled (each that
// exists); false when the frame has neither.
bool CommandEnabled(CFrameWnd& frame, unsigned nID);
// The position the bar's control shows; throws std::runtime_error when the
// bar has no control.
int ShownPosition(CProgressCtrl& bar);
// Calls hook with each new position the bar's control shows, for as long as
// the control lives.
void WatchPosition(CProgressCtrl& bar, std::function<void(int)> hook);
// Calls hook after each row the list's control takes in, for as long as the
// control lives.
void WatchRowsInserted(CListCtrl& list, std::function<void()> hook);
// Whether the control is shown in its window, whether or not that window is
// on the screen yet (a dialog's controls, while it is being set up); throws
// std::runtime_error when there is no such control.
bool ControlShown(CWnd& parent, int nID);
// Whether the command's toolbar button is enabled; throws std::runtime_error
// when it has none.
bool ToolButtonEnabled(CFrameWnd& frame, unsigned nID);
// The text the list's cell shows in the room its column gives (shortened in
// the middle or whole), as the list draws it; throws std::runtime_error when
// the cell is not drawn.
std::string ShownText(CListCtrl& list, int nRow, int nCol);
// Clicks the list's row with the left button (a press and release in its
// middle), and a double-click's second press after it when asked.
void ClickRow(CListCtrl& list, int nRow, bool bDouble);

// The user's ways to give the frame a command and to close it, as the
// system's menu, toolbar, keyboard and caption send them.
// Chooses the command's item on the menu.
void ChooseMenuItem(CFrameWnd& frame, unsigned nID);
// Clicks the command's toolbar button: a press and release of the mouse
// button in its middle.
void ClickToolButton(CFrameWnd& frame, unsigned nID);
// Presses Ctrl and the letter (an upper-case one) on the frame, and lets the
// press arrive through the message loop's accelerators.
void PressControlKey(CFrameWnd& frame, char letter);
// Clicks the frame's close box.
void ClickCloseBox(CFrameWnd& frame);

// Hears of the frame's paints (its own and its children's) and of the frame
// leaving the screen, for as long as the watch lives.
class FrameWatch {
public:
    FrameWatch(CFrameWnd& frame, std::function<void()> onPaint, std::function<void()> onHide);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Dispatches the interface thread's messages until condition holds or the
// time has passed; whether it holds.
bool WaitFor(const std::function<bool()>& condition, int milliseconds);
// Dispatches the interface thread's messages for the time given.
void Wait(int milliseconds);

} // namespace frame_test
