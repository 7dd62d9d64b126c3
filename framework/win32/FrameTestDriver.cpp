/*
 * Works a frame window for tests, mostly by sending its menu, toolbar, list and keyboard the
 * messages that a user's actions would cause, and reads back what they show. The watches are
 * window subclasses that call a test's hook as messages pass through: those on a bar or a list
 * live as long as the control, while FrameWatch takes its own off when it ends. The waiting
 * functions pump messages until a condition or a deadline, and LoopStep plays one round of the
 * application's loop, idle pass included. Keys go through the frame's accelerators before they are
 * dispatched.
 */
#include "framework/FrameTestDriver.h"

#include "framework/FrameWnd.h"
#include "framework/ListCtrl.h"
#include "framework/ProgressCtrl.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace frame_test {

namespace {

HWND BarWindow(CProgressCtrl& bar) {
    HWND hWnd = bar.GetSafeHwnd();
    if (hWnd == nullptr) {
        throw std::runtime_error("the progress bar has no control");
    }
    return hWnd;
}

// A watch on the control's position: the messages that can move it are let
// through, and the hook hears of the position when it has changed.
LRESULT CALLBACK WatchBar(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR data) {
    // The subclass owns this hook: WatchPosition gives it up once the watch is set, and it is
    // deleted when the window goes.
    auto* hook = reinterpret_cast<std::function<void(int)>*>(data);
    switch (message) {
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The position is asked for on both sides of the message, because a range change can move
        // it as well. Setting 40 where it stands at 40 calls nothing; going from 40 to 50 calls
        // the hook once with 50.
        const LRESULT before = DefSubclassProc(hWnd, PBM_GETPOS, 0, 0);
        const LRESULT result = DefSubclassProc(hWnd, message, wParam, lParam);
        const LRESULT after = DefSubclassProc(hWnd, PBM_GETPOS, 0, 0);
        if (after != before) {
            (*hook)(static_cast<int>(after));
        }
        return result;
    }
    case WM_NCDESTROY:
        // The watch comes off before its hook is deleted, so no later message can reach a freed
        // hook. The message itself still travels on to the control below.
        RemoveWindowSubclass(hWnd, &WatchBar, id);
        delete hook;
        break;
    default:
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

// A watch on the rows the list takes in.
LRESULT CALLBACK WatchList(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                           DWORD_PTR data) {
    auto* hook = reinterpret_cast<std::function<void()>*>(data);
    if (message == LVM_INSERTITEMW || message == LVM_INSERTITEMA) {
        // The list takes the row in first, so the hook finds it there. The result is the new row's
        // index, or -1 on failure, which calls no hook.
        const LRESULT result = DefSubclassProc(hWnd, message, wParam, lParam);
        if (result >= 0) {
            (*hook)();
        }
        return result;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hWnd, &WatchList, id);
        delete hook;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

UINT_PTR NextWatchId() {
    // The system tells subclasses apart by procedure and id together. A fresh id lets several
    // watches sit on one control; a repeated one would replace the earlier hook pointer, which
    // would then never be freed.
    static UINT_PTR next = 1;
    return next++;
}

} // namespace

// Asks both the menu and the toolbar, and both must agree: a command enabled in the menu but
// greyed on the toolbar gives false. A command found in neither gives false as well.
bool CommandEnabled(CFrameWnd& frame, unsigned nID) {
    HWND hFrame = frame.GetSafeHwnd();
    if (hFrame == nullptr) {
        return false;
    }
    bool found = false;
    if (HMENU menu = GetMenu(hFrame)) {
        const UINT state = GetMenuState(menu, nID, MF_BYCOMMAND);
        // A missing item is reported as -1, which has all bits set and would otherwise read as
        // greyed.
        if (state != UINT(-1)) {
            found = true;
            if ((state & (MF_GRAYED | MF_DISABLED)) != 0) {
                return false;
            }
        }
    }
    if (HWND bar = ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR))) {
        // A missing button would also answer 0 to the enabled question, so its presence is settled
        // first.
        if (SendMessageW(bar, TB_COMMANDTOINDEX, nID, 0) >= 0) {
            found = true;
            if (SendMessageW(bar, TB_ISBUTTONENABLED, nID, 0) == 0) {
                return false;
            }
        }
    }
    return found;
}

int ShownPosition(CProgressCtrl& bar) {
    return static_cast<int>(SendMessageW(BarWindow(bar), PBM_GETPOS, 0, 0));
}

void WatchPosition(CProgressCtrl& bar, std::function<void(int)> hook) {
    auto owned = std::make_unique<std::function<void(int)>>(std::move(hook));
    if (!SetWindowSubclass(BarWindow(bar), &WatchBar, NextWatchId(),
                           reinterpret_cast<DWORD_PTR>(owned.get()))) {
        throw std::runtime_error("the progress bar cannot be watched");
    }
    // From here WatchBar owns the hook. Had the subclass not been set, the throw above would have
    // left the unique_ptr to free it.
    owned.release();
}

void WatchRowsInserted(CListCtrl& list, std::function<void()> hook) {
    HWND hWnd = list.GetSafeHwnd();
    if (hWnd == nullptr) {
        throw std::runtime_error("the list has no control");
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(hook));
    if (!SetWindowSubclass(hWnd, &WatchList, NextWatchId(),
                           reinterpret_cast<DWORD_PTR>(owned.get()))) {
        throw std::runtime_error("the list cannot be watched");
    }
    owned.release();
}

bool ControlShown(CWnd& parent, int nID) {
    CWnd* control = parent.GetDlgItem(nID);
    HWND hWnd = control != nullptr ? control->GetSafeHwnd() : nullptr;
    if (hWnd == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID));
    }
    // Reads the control's own style bit. IsWindowVisible would also say no when a parent is
    // hidden, as a test's frame may be.
    return (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool ToolButtonEnabled(CFrameWnd& frame, unsigned nID) {
    HWND hFrame = frame.GetSafeHwnd();
    HWND bar =
        hFrame != nullptr ? ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR)) : nullptr;
    if (bar == nullptr || SendMessageW(bar, TB_COMMANDTOINDEX, nID, 0) < 0) {
        throw std::runtime_error("no toolbar button " + std::to_string(nID));
    }
    return SendMessageW(bar, TB_ISBUTTONENABLED, nID, 0) != 0;
}

std::string ShownText(CListCtrl& list, int nRow, int nCol) {
    HWND hList = list.GetSafeHwnd();
    if (hList == nullptr) {
        throw std::runtime_error("the list has no control");
    }
    std::string shown;
    bool seen = false;
    // The hook is shared by the lists of the program, so it checks the window as well as the cell.
    // It refers to locals of this function and must be cleared before they go out of scope.
    win32::ListTextDrawn() = [&](HWND drawnList, int item, int subItem, const std::string& text) {
        if (drawnList == hList && item == nRow && subItem == nCol) {
            shown = text;
            seen = true;
        }
    };
    // The list paints itself into a bitmap of its size, through the same
    // custom draw as on the screen.
    RECT client{};
    GetClientRect(hList, &client);
    HDC screen = GetDC(hList);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen's context, not the memory one, which starts out with
    // a monochrome bitmap and would give another of that kind.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(hList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    // GDI does not delete a bitmap that is still selected, so the old one goes back in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hList, screen);
    win32::ListTextDrawn() = nullptr;
    // Only cells that the painting reached are seen, so a row scrolled out of view ends here.
    if (!seen) {
        throw std::runtime_error("row " + std::to_string(nRow) + ", column " +
                                 std::to_string(nCol) + " was not drawn");
    }
    return shown;
}

void ClickRow(CListCtrl& list, int nRow, bool bDouble) {
    HWND hList = list.GetSafeHwnd();
    RECT rect{};
    // The message reads from rect.left which part of the row is wanted, then overwrites the whole
    // rectangle. A label from 20 to 120 across and 40 to 56 down gives the click point (70, 48).
    rect.left = LVIR_LABEL;
    if (hList == nullptr || !SendMessageW(hList, LVM_GETITEMRECT, static_cast<WPARAM>(nRow),
                                          reinterpret_cast<LPARAM>(&rect))) {
        throw std::runtime_error("no row " + std::to_string(nRow));
    }
    const LPARAM where = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // The release waits in the queue before the press: the list looks there
    // for it to tell a click from the start of a drag.
    const auto press = [&](UINT message) {
        PostMessageW(hList, WM_LBUTTONUP, 0, where);
        SendMessageW(hList, message, MK_LBUTTON, where);
        MSG msg;
        // Takes out whatever mouse messages the list left in the queue, the posted release among
        // them, so that they cannot disturb the next press.
        while (PeekMessageW(&msg, hList, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    };
    press(WM_LBUTTONDOWN);
    if (bDouble) {
        // The system sends a double-click's second press as this message in place of a second
        // WM_LBUTTONDOWN.
        press(WM_LBUTTONDBLCLK);
    }
}

void ChooseMenuItem(CFrameWnd& frame, unsigned nID) {
    HWND hFrame = frame.GetSafeHwnd();
    HMENU menu = hFrame != nullptr ? GetMenu(hFrame) : nullptr;
    if (menu == nullptr || GetMenuState(menu, nID, MF_BYCOMMAND) == UINT(-1)) {
        throw std::runtime_error("no menu item " + std::to_string(nID));
    }
    // What the menu sends once its item is chosen.
    SendMessageW(hFrame, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

void ClickToolButton(CFrameWnd& frame, unsigned nID) {
    HWND hFrame = frame.GetSafeHwnd();
    HWND bar =
        hFrame != nullptr ? ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR)) : nullptr;
    // TB_GETITEMRECT wants a button's index, not its command, hence this step. The click is sent
    // to the bar, so the bar itself decides whether to send the command; a disabled button sends
    // none.
    const LRESULT index = bar != nullptr ? SendMessageW(bar, TB_COMMANDTOINDEX, nID, 0) : -1;
    RECT rect{};
    if (index < 0 || !SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(&rect))) {
        throw std::runtime_error("no toolbar button " + std::to_string(nID));
    }
    const LPARAM where = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(bar, WM_LBUTTONUP, 0, where);
}

void PressControlKey(CFrameWnd& frame, char letter) {
    HWND hFrame = frame.GetSafeHwnd();
    if (hFrame == nullptr) {
        throw std::runtime_error("the frame has no window");
    }
    // Ctrl is held while the letter's press goes through the loop.
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    // The high bit of a key's entry means that it is down. Accelerators read this table of the
    // thread, not the keyboard itself, so posting the letter alone would not count as Ctrl with
    // it.
    keys[VK_CONTROL] |= 0x80;
    SetKeyboardState(keys);
    // The letter must be a capital: virtual key codes for letters equal their capitals, so 'S' is
    // 0x53, while 's' is 0x73, the code of F4.
    const auto vk = static_cast<WPARAM>(static_cast<unsigned char>(letter));
    PostMessageW(hFrame, WM_KEYDOWN, vk, 1);
    // The bits say one repeat, key down before, key now going up.
    PostMessageW(hFrame, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    MSG msg;
    while (PeekMessageW(&msg, hFrame, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (!win32::TranslateFrameAccelerator(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    GetKeyboardState(keys);
    // The table is read afresh after the loop and only Ctrl is put back, so other changes made
    // meanwhile stay.
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
}

void ClickCloseBox(CFrameWnd& frame) {
    if (HWND hFrame = frame.GetSafeHwnd()) {
        // What the caption's close box sends.
        SendMessageW(hFrame, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// Shared by FrameWatch and the subclass procedure on each watched window, which holds its bare
// address. It sits behind a pointer so that the address stays fixed.
struct FrameWatch::State {
    HWND frame = nullptr;
    std::vector<HWND> windows; // the frame and its children, each watched
    std::function<void()> onPaint;
    std::function<void()> onHide;
    bool hidden = false;
};

namespace {

LRESULT CALLBACK WatchFrame(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data) {
    auto* state = reinterpret_cast<FrameWatch::State*>(data);
    // Called before the window paints, for the frame and its watched children alike.
    if (message == WM_PAINT) {
        state->onPaint();
    }
    // Hiding can arrive as any of these messages, often more than one in a row; the hidden flag
    // lets onHide run just once. lParam is read as a WINDOWPOS only after the message has been
    // matched. Children do not count here.
    const bool hides =
        hWnd == state->frame &&
        (message == WM_DESTROY || (message == WM_SHOWWINDOW && wParam == FALSE) ||
         (message == WM_WINDOWPOSCHANGED &&
          (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) != 0));
    if (hides && !state->hidden) {
        state->hidden = true;
        state->onHide();
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hWnd, &WatchFrame, id);
        // A destroyed window leaves the list, so the destructor does not reach for a handle that
        // may by then belong to another window.
        std::erase(state->windows, hWnd);
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

// With one fixed id the destructor can remove the watch by procedure and id. It also means one
// FrameWatch at a time per frame: a second would replace the first's state.
constexpr UINT_PTR kFrameWatchId = 0x7E57;

BOOL CALLBACK WatchChild(HWND hWnd, LPARAM data) {
    auto* state = reinterpret_cast<FrameWatch::State*>(data);
    if (SetWindowSubclass(hWnd, &WatchFrame, kFrameWatchId, reinterpret_cast<DWORD_PTR>(state))) {
        state->windows.push_back(hWnd);
    }
    // TRUE keeps the enumeration going even where a window could not be watched; only those that
    // could are listed.
    return TRUE;
}

} // namespace

FrameWatch::FrameWatch(CFrameWnd& frame, std::function<void()> onPaint,
                       std::function<void()> onHide)
    : m_state(std::make_unique<State>()) {
    m_state->frame = frame.GetSafeHwnd();
    m_state->onPaint = std::move(onPaint);
    m_state->onHide = std::move(onHide);
    if (m_state->frame == nullptr) {
        throw std::runtime_error("the frame has no window");
    }
    WatchChild(m_state->frame, reinterpret_cast<LPARAM>(m_state.get()));
    // Takes in children at every depth, as they are now; windows created later are not watched.
    EnumChildWindows(m_state->frame, &WatchChild, reinterpret_cast<LPARAM>(m_state.get()));
}

FrameWatch::~FrameWatch() {
    // The body runs before m_state is freed, so no window is left with a pointer to it. Subclasses
    // belong to the window's thread, so this must run there.
    for (HWND hWnd : m_state->windows) {
        RemoveWindowSubclass(hWnd, &WatchFrame, kFrameWatchId);
    }
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    // Asked before pumping, so a condition that already holds handles no messages. It is asked
    // again after the pump, which may have ended on the deadline alone; the condition must
    // therefore bear repeated calls.
    if (condition()) {
        return true;
    }
    win32::PumpUntil([&] { return condition() || GetTickCount64() >= deadline; }, 10);
    return condition();
}

void Wait(int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    win32::PumpUntil([&] { return GetTickCount64() >= deadline; }, 10);
}

namespace {

HMENU MenuBar(CFrameWnd& frame) {
    HWND hFrame = frame.GetSafeHwnd();
    HMENU menu = hFrame != nullptr ? GetMenu(hFrame) : nullptr;
    if (menu == nullptr) {
        throw std::runtime_error("the frame has no menu");
    }
    return menu;
}

// Gives the text as the menu stores it, ampersand and shortcut included, as in "&Open\tCtrl+O", up
// to 255 characters.
std::string MenuText(HMENU menu, int nPos) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(nPos), text, 256, MF_BYPOSITION);
    return win32::Narrow(text);
}

// The menu that holds the command's item.
HMENU MenuOfItem(HMENU bar, unsigned nID) {
    // Looks through the bar's top-level menus; an entry that opens no menu has a null handle and
    // is passed over.
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        HMENU menu = GetSubMenu(bar, i);
        if (menu != nullptr && GetMenuState(menu, nID, MF_BYCOMMAND) != UINT(-1)) {
            return menu;
        }
    }
    throw std::runtime_error("no menu item " + std::to_string(nID));
}

HWND ToolBarWindow(CFrameWnd& frame, unsigned nID, LRESULT* pIndex) {
    HWND hFrame = frame.GetSafeHwnd();
    HWND bar =
        hFrame != nullptr ? ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR)) : nullptr;
    const LRESULT index = bar != nullptr ? SendMessageW(bar, TB_COMMANDTOINDEX, nID, 0) : -1;
    if (index < 0) {
        throw std::runtime_error("no toolbar button " + std::to_string(nID));
    }
    *pIndex = index;
    return bar;
}

void DispatchKeys(HWND hFrame) {
    MSG msg;
    while (PeekMessageW(&msg, hFrame, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (!win32::TranslateFrameAccelerator(msg)) {
            // A character made from the key is queued within the same message range, so this loop
            // picks it up too.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace

MenuTexts MenuBarTexts(CFrameWnd& frame) {
    HMENU bar = MenuBar(frame);
    MenuTexts texts;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        std::vector<std::string> items;
        HMENU menu = GetSubMenu(bar, i);
        // An entry without a menu keeps its place in the result with an empty list. A separator
        // becomes "-", so the texts line up with the menu's positions.
        for (int j = 0; menu != nullptr && j < GetMenuItemCount(menu); ++j) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            GetMenuItemInfoW(menu, static_cast<UINT>(j), TRUE, &info);
            items.push_back((info.fType & MFT_SEPARATOR) != 0 ? "-" : MenuText(menu, j));
        }
        texts.emplace_back(MenuText(bar, i), items);
    }
    return texts;
}

bool MenuItemChecked(CFrameWnd& frame, unsigned nID) {
    HMENU menu = MenuOfItem(MenuBar(frame), nID);
    return (GetMenuState(menu, nID, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void OpenMenu(CFrameWnd& frame, int nIndex) {
    HMENU menu = GetSubMenu(MenuBar(frame), nIndex);
    if (menu == nullptr) {
        throw std::runtime_error("no menu " + std::to_string(nIndex));
    }
    // Nothing opens on the screen: the frame only gets the notice that comes before a menu is
    // shown. The high word says that it is not the window menu.
    SendMessageW(frame.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                 MAKELPARAM(nIndex, FALSE));
}

void HighlightMenuItem(CFrameWnd& frame, unsigned nID) {
    HMENU menu = MenuOfItem(MenuBar(frame), nID);
    SendMessageW(frame.GetSafeHwnd(), WM_MENUSELECT, MAKEWPARAM(nID, MF_HILITE),
                 reinterpret_cast<LPARAM>(menu));
}

void CloseMenu(CFrameWnd& frame) {
    // What the system sends as the menu closes.
    SendMessageW(frame.GetSafeHwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

std::string ToolButtonTip(CFrameWnd& frame, unsigned nID) {
    LRESULT index = -1;
    HWND bar = ToolBarWindow(frame, nID, &index);
    NMTTDISPINFOW info{};
    // Plays the tooltip's own request to the frame. The handler may point lpszText at a string or
    // fill szText, so the pointer is tried first and the buffer serves when it is null.
    info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(bar, TB_GETTOOLTIPS, 0, 0));
    info.hdr.idFrom = nID;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(frame.GetSafeHwnd(), WM_NOTIFY, nID, reinterpret_cast<LPARAM>(&info));
    return info.lpszText != nullptr ? win32::Narrow(info.lpszText) : win32::Narrow(info.szText);
}

void PointAtToolButton(CFrameWnd& frame, unsigned nID) {
    LRESULT index = -1;
    HWND bar = ToolBarWindow(frame, nID, &index);
    SendMessageW(bar, TB_SETHOTITEM, static_cast<WPARAM>(index), 0);
}

void LeaveToolButton(CFrameWnd& frame, unsigned nID) {
    LRESULT index = -1;
    HWND bar = ToolBarWindow(frame, nID, &index);
    // An index of -1 leaves no button hot. The look-up above still matters, as it throws when the
    // button does not exist.
    SendMessageW(bar, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
}

void PressKey(CFrameWnd& frame, const std::string& keys) {
    HWND hFrame = frame.GetSafeHwnd();
    if (hFrame == nullptr) {
        throw std::runtime_error("the frame has no window");
    }
    std::string rest = keys;
    std::vector<BYTE> modifiers;
    const std::pair<const char*, BYTE> names[] = {
        {"Ctrl+", VK_CONTROL}, {"Shift+", VK_SHIFT}, {"Alt+", VK_MENU}};
    // Goes round until a pass finds no prefix, so the order does not matter. "Shift+Ctrl+S" loses
    // Shift+ in the first pass and Ctrl+ in the second, leaving "S".
    for (bool found = true; found;) {
        found = false;
        for (const auto& [name, vk] : names) {
            if (rest.rfind(name, 0) == 0) {
                modifiers.push_back(vk);
                rest.erase(0, std::string(name).size());
                found = true;
            }
        }
    }
    WPARAM vk = 0;
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        // Letters and digits have their capital's character code as key code, so "s" and "S" both
        // give 0x53.
        vk = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(rest[0])));
    } else if (rest.size() > 1 && rest[0] == 'F' &&
               std::isdigit(static_cast<unsigned char>(rest[1]))) {
        // F5 gives VK_F1 + 5 - 1, as the numbering starts at one.
        vk = static_cast<WPARAM>(VK_F1 + std::stoi(rest.substr(1)) - 1);
    } else if (rest == "Backspace") {
        vk = VK_BACK;
    } else if (rest == "Del" || rest == "Delete") {
        vk = VK_DELETE;
    } else if (rest == "Ins" || rest == "Insert") {
        vk = VK_INSERT;
    } else {
        // Thrown before the keyboard table is touched, so a bad name leaves no modifier held down.
        throw std::runtime_error("no key " + keys);
    }
    BYTE state[256];
    GetKeyboardState(state);
    BYTE before[256];
    std::copy(std::begin(state), std::end(state), std::begin(before));
    for (const BYTE modifier : modifiers) {
        state[modifier] |= 0x80;
    }
    SetKeyboardState(state);
    const bool alt = std::find(modifiers.begin(), modifiers.end(), VK_MENU) != modifiers.end();
    // With Alt held the system sends its own key messages, context bit set.
    const LPARAM context = alt ? (LPARAM(1) << 29) : 0;
    PostMessageW(hFrame, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | context);
    PostMessageW(hFrame, alt ? WM_SYSKEYUP : WM_KEYUP, vk,
                 static_cast<LPARAM>(0xC0000001) | context);
    DispatchKeys(hFrame);
    // Puts the whole table back, so the modifiers do not stay down for the next key.
    SetKeyboardState(before);
}

void ForgetQuitRequest() {
    MSG msg;
    // A quit request left over from one test would stop the loops of the next: LoopStep puts it
    // back each time and reports nothing done.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

namespace {

// One round of the application's loop: a waiting message, else the idle pass
// when one is asked for; false when there was neither.
bool LoopStep() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop outside
            return false;
        }
        if (!win32::TranslateFrameAccelerator(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }
    // Idle work runs only when no message waits, as in the application's loop.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->IsIdlePending()) {
        app->OnIdle(0);
        return true;
    }
    return false;
}

} // namespace

bool RunLoopUntil(const std::function<bool()>& condition, int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    // The condition is asked before the clock, so one that comes true just as time runs out still
    // counts.
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        if (!LoopStep()) {
            // Sleeps until a message arrives, 10 ms at most, so that conditions changed without a
            // message are noticed too.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

void RunLoopOnce() {
    // Despite its name this runs rounds until nothing is left to do or a quit request comes. The
    // cap ends it when messages or idle passes keep asking for more.
    for (int i = 0; i < 10000 && LoopStep(); ++i) {
    }
}

std::vector<ShownItem> MenuItemsShown(CFrameWnd& frame, int nIndex) {
    HMENU menu = GetSubMenu(MenuBar(frame), nIndex);
    if (menu == nullptr) {
        throw std::runtime_error("no menu " + std::to_string(nIndex));
    }
    std::vector<ShownItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Separators are left out here, unlike in MenuBarTexts, so an index in the result can
        // differ from the menu's position. The states are read as they stand; OpenMenu is what
        // sends the frame its notice beforehand.
        if ((info.fType & MFT_SEPARATOR) == 0) {
            items.push_back({MenuText(menu, i), (info.fState & MFS_DISABLED) == 0});
        }
    }
    return items;
}

std::vector<ShownItem> ToolButtonsShown(CFrameWnd& frame) {
    HWND hFrame = frame.GetSafeHwnd();
    HWND bar =
        hFrame != nullptr ? ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR)) : nullptr;
    if (bar == nullptr) {
        throw std::runtime_error("the frame has no toolbar");
    }
    std::vector<ShownItem> buttons;
    const auto count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
        if ((button.fsStyle & BTNS_SEP) == 0) {
            // A button is named by its command, so command 101 reads "button 101"; separators are
            // skipped.
            buttons.push_back({"button " + std::to_string(button.idCommand),
                               (button.fsState & TBSTATE_ENABLED) != 0});
        }
    }
    return buttons;
}

} // namespace frame_test
