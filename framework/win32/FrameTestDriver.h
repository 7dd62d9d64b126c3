#pragma once

// For tests on Windows: the main frame as its user sees it, read from the
// system's own menu, toolbar and progress control, and time passing on the
// interface thread with its messages dispatched.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The menu bar as it reads: each menu's title with its items' texts, "-" for
// a separator.
using MenuTexts = std::vector<std::pair<std::string, std::vector<std::string>>>;
MenuTexts MenuBarTexts(CFrameWnd& frame);
// Whether the command's menu item shows its check mark.
bool MenuItemChecked(CFrameWnd& frame, unsigned nID);
// Opens the menu at the index from the menu bar: the frame hears of it as
// the system tells it before the menu shows.
void OpenMenu(CFrameWnd& frame, int nIndex);
// Highlights the command's item in the open menu.
void HighlightMenuItem(CFrameWnd& frame, unsigned nID);
// Closes the open menu without choosing an item.
void CloseMenu(CFrameWnd& frame);
// The tooltip the command's toolbar button shows, as the bar's tooltip asks
// the frame for it.
std::string ToolButtonTip(CFrameWnd& frame, unsigned nID);
// The mouse comes onto the command's toolbar button (it becomes the bar's hot
// item), or leaves it.
void PointAtToolButton(CFrameWnd& frame, unsigned nID);
void LeaveToolButton(CFrameWnd& frame, unsigned nID);
// Presses a key with its modifiers on the frame, written as a menu writes it:
// "Ctrl+F12", "Shift+Del", "Alt+Backspace", "F6"; the press goes through the
// message loop's accelerators.
void PressKey(CFrameWnd& frame, const std::string& keys);

// Lets go of the request to end the program (WM_QUIT) that closing the main
// window made, so that a test program's next cases still run their loops.
void ForgetQuitRequest();

// Runs the interface thread's loop as the application runs it, its idle pass
// included, until condition holds or the time has passed; whether it holds.
bool RunLoopUntil(const std::function<bool()>& condition, int milliseconds);
// Handles the messages waiting on the interface thread and the idle pass they
// ask for, as the application's loop does once its queue is empty.
void RunLoopOnce();

// What a menu's items and the toolbar's buttons look like: each one's name
// (an item's text, a button's "button" and its command's number) and whether
// it shows enabled.
struct ShownItem {
    std::string name;
    bool enabled = false;
};
// The items of the menu at the index from the menu bar, separators left out.
std::vector<ShownItem> MenuItemsShown(CFrameWnd& frame, int nIndex);
// The toolbar's buttons, separators left out.
std::vector<ShownItem> ToolButtonsShown(CFrameWnd& frame);

} // namespace frame_test
