/*
 * Lets tests work a dialog as a user would and read back what its controls show. Actions are sent
 * to the real control windows as clicks, keys and characters, so the dialog's own handlers run
 * before the call returns. Queries ask the same windows for text, items, styles and state. Both
 * find the control through ControlWindow, which throws when the id has no window, so a wrong id
 * stops a test instead of passing unnoticed. WaitFor is for results that arrive later through the
 * message queue.
 */
#include "framework/DialogTestDriver.h"

#include "framework/FrameWnd.h"
#include "framework/Wnd.h"

#include "framework/win32/Win32.h"

#include <chrono>
#include <stdexcept>

namespace dialog_test {

namespace {

HWND ControlWindow(CWnd& dialog, int nID) {
    CWnd* control = dialog.GetDlgItem(nID);
    HWND hWnd = control != nullptr ? control->GetSafeHwnd() : nullptr;
    if (hWnd == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID));
    }
    return hWnd;
}

// Sent straight to the control, past the queue and the dialog manager: no character follows from
// it, and Enter or Esc would not reach the dialog as commands. Key covers those cases.
void Press(HWND hWnd, WPARAM vk) {
    SendMessageW(hWnd, WM_KEYDOWN, vk, 1);
    SendMessageW(hWnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
}

bool IsClass(HWND hWnd, const wchar_t* name) {
    wchar_t cls[64] = {};
    GetClassNameW(hWnd, cls, 63);
    return _wcsicmp(cls, name) == 0;
}

LONG_PTR Style(CWnd& dialog, int nID) {
    return GetWindowLongPtrW(ControlWindow(dialog, nID), GWL_STYLE);
}

// A list box's or combo box's messages for its count and its item's text.
struct ItemMessages {
    UINT count, textLength, text, selection;
};

// The two classes use different message numbers for the same questions. Picking the set once lets
// Items and Selected serve both; any other class throws.
ItemMessages MessagesOf(HWND hWnd, int nID) {
    if (IsClass(hWnd, L"ComboBox")) {
        return {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL};
    }
    if (IsClass(hWnd, L"ListBox")) {
        return {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL};
    }
    throw std::runtime_error("control " + std::to_string(nID) + " has no items");
}

} // namespace

void Click(CWnd& dialog, int nID) {
    SendMessageW(ControlWindow(dialog, nID), BM_CLICK, 0, 0);
}

// The characters arrive as typed ones, so the control's own filtering, such as digits only,
// applies. They go in at the caret and replace just what is selected; Clear empties the field
// first.
void Type(CWnd& dialog, int nID, const std::string& text) {
    HWND hWnd = ControlWindow(dialog, nID);
    if (GetFocus() != hWnd) {
        SetFocus(hWnd);
    }
    for (wchar_t c : win32::Wide(text)) {
        SendMessageW(hWnd, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
}

void Key(CWnd& dialog, int nID, Keys key) {
    // Indexed by the value of Keys, so the order here has to match the order of that enumeration.
    static const WPARAM keys[] = {VK_HOME,  VK_END,    VK_UP,     VK_DOWN,   VK_LEFT,
                                  VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_DELETE, VK_BACK};
    HWND hWnd = ControlWindow(dialog, nID);
    if (GetFocus() != hWnd) {
        SetFocus(hWnd);
    }
    HWND hDlg = dialog.GetSafeHwnd();
    const auto hand = [hDlg](MSG& msg) {
        // The dialog manager gets the first look, as in a real dialog loop, and acts on keys such
        // as Enter and Esc. Only what it leaves is translated and dispatched to the control.
        if (hDlg == nullptr || !IsDialogMessageW(hDlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{};
        msg.hwnd = hWnd;
        msg.message = message;
        msg.wParam = keys[static_cast<int>(key)];
        msg.lParam = message == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001);
        hand(msg);
        // What the key posted: its character.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            hand(msg);
        }
    }
}

void Clear(CWnd& dialog, int nID) {
    HWND hWnd = ControlWindow(dialog, nID);
    SetFocus(hWnd);
    // From 0 to -1 selects the whole text, so one Delete removes it all.
    SendMessageW(hWnd, EM_SETSEL, 0, -1);
    Press(hWnd, VK_DELETE);
}

// Goes to the first item and then down one at a time: index 2 is Home, Down, Down. The control
// thus reports its selection changes as it does for a user, which setting the index by message
// would not do.
void Choose(CWnd& dialog, int nID, int nIndex) {
    HWND hWnd = ControlWindow(dialog, nID);
    SetFocus(hWnd);
    Press(hWnd, VK_HOME);
    for (int i = 0; i < nIndex; ++i) {
        Press(hWnd, VK_DOWN);
    }
}

void DoubleClickRow(CWnd& dialog, int nID, int nRow) {
    HWND hWnd = ControlWindow(dialog, nID);
    if (nRow < 0 || nRow >= static_cast<int>(SendMessageW(hWnd, LB_GETCOUNT, 0, 0))) {
        throw std::runtime_error("no row " + std::to_string(nRow));
    }
    RECT client{};
    GetClientRect(hWnd, &client);
    RECT row{};
    SendMessageW(hWnd, LB_GETITEMRECT, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&row));
    // A row not wholly in view is scrolled to first. Its rectangle is relative to the client area,
    // so it must be read again after scrolling.
    if (row.top < client.top || row.bottom > client.bottom) {
        SendMessageW(hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(nRow), 0);
        SendMessageW(hWnd, LB_GETITEMRECT, static_cast<WPARAM>(nRow),
                     reinterpret_cast<LPARAM>(&row));
    }
    SetFocus(hWnd);
    // The middle of the row: one from (0, 16) to (100, 32) is clicked at (50, 24).
    const LPARAM where = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // A real double click arrives as down, up, double click, up; the third message stands in place
    // of a second down.
    SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(hWnd, WM_LBUTTONUP, 0, where);
    SendMessageW(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    SendMessageW(hWnd, WM_LBUTTONUP, 0, where);
}

std::string Text(CWnd& dialog, int nID) {
    return win32::TextOf(ControlWindow(dialog, nID));
}

std::vector<std::string> Items(CWnd& dialog, int nID) {
    HWND hWnd = ControlWindow(dialog, nID);
    const ItemMessages m = MessagesOf(hWnd, nID);
    std::vector<std::string> items;
    const auto count = SendMessageW(hWnd, m.count, 0, 0);
    // Compared as signed numbers, so a count of -1 from a failed message gives no rounds instead
    // of a huge number of them.
    for (WPARAM i = 0; static_cast<LRESULT>(i) < count; ++i) {
        const auto length = SendMessageW(hWnd, m.textLength, i, 0);
        // A failed length counts as 0, which still leaves room for the terminator.
        std::wstring text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
        SendMessageW(hWnd, m.text, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
        items.push_back(win32::Narrow(text));
    }
    return items;
}

int Selected(CWnd& dialog, int nID) {
    HWND hWnd = ControlWindow(dialog, nID);
    const auto selected = SendMessageW(hWnd, MessagesOf(hWnd, nID).selection, 0, 0);
    return selected < 0 ? -1 : static_cast<int>(selected);
}

CRect RowRect(CWnd& dialog, int nID, int nRow) {
    RECT row{};
    SendMessageW(ControlWindow(dialog, nID), LB_GETITEMRECT, static_cast<WPARAM>(nRow),
                 reinterpret_cast<LPARAM>(&row));
    return CRect(row.left, row.top, row.right, row.bottom);
}

bool Enabled(CWnd& dialog, int nID) {
    return IsWindowEnabled(ControlWindow(dialog, nID)) != FALSE;
}

bool Shown(CWnd& dialog, int nID) {
    // Reads the control's own style bit. IsWindowVisible would also ask the parent, and a dialog
    // under the test seam is never shown.
    return (Style(dialog, nID) & WS_VISIBLE) != 0;
}

bool Checked(CWnd& dialog, int nID) {
    // True for a plain check mark only; CheckState tells the indeterminate state apart.
    return SendMessageW(ControlWindow(dialog, nID), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int CheckState(CWnd& dialog, int nID) {
    return static_cast<int>(SendMessageW(ControlWindow(dialog, nID), BM_GETCHECK, 0, 0));
}

void CloseBox(CWnd& dialog) {
    if (dialog.GetSafeHwnd() == nullptr) {
        throw std::runtime_error("no dialog");
    }
    // Takes the path of the title bar's close button: the system turns it into WM_CLOSE, which the
    // dialog procedure treats as Cancel.
    SendMessageW(dialog.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void SetEnabled(CWnd& dialog, int nID, bool bEnabled) {
    EnableWindow(ControlWindow(dialog, nID), bEnabled ? TRUE : FALSE);
}

bool Framed(CWnd& dialog, int nID) {
    HWND hWnd = ControlWindow(dialog, nID);
    return (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_BORDER) != 0 ||
           (GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

bool HasPicture(CWnd& dialog, int nID) {
    return SendMessageW(ControlWindow(dialog, nID), STM_GETICON, 0, 0) != 0;
}

std::vector<std::string> StaticTexts(CWnd& dialog) {
    HWND hDlg = dialog.GetSafeHwnd();
    if (hDlg == nullptr) {
        throw std::runtime_error("no dialog");
    }
    std::vector<std::string> texts;
    for (HWND child = GetWindow(hDlg, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Icons are of this class too, so each adds an entry to the list along with the labels.
        if (IsClass(child, L"Static")) {
            texts.push_back(win32::TextOf(child));
        }
    }
    return texts;
}

bool ReadOnly(CWnd& dialog, int nID) {
    return (Style(dialog, nID) & ES_READONLY) != 0;
}

bool TabStop(CWnd& dialog, int nID) {
    return (Style(dialog, nID) & WS_TABSTOP) != 0;
}

bool HasFocus(CWnd& dialog, int nID) {
    return GetFocus() == ControlWindow(dialog, nID);
}

bool MenuItemEnabled(CFrameWnd& frame, unsigned nID) {
    HMENU menu = frame.GetSafeHwnd() != nullptr ? GetMenu(frame.GetSafeHwnd()) : nullptr;
    const UINT state = menu != nullptr ? GetMenuState(menu, nID, MF_BYCOMMAND) : UINT(-1);
    // Stands for a missing item as well as a missing menu. It has to be tested before the flags,
    // since with all bits set it would pass for a disabled item.
    if (state == UINT(-1)) {
        throw std::runtime_error("no menu item " + std::to_string(nID));
    }
    return (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

bool WaitFor(const std::function<bool()>& condition, int nMilliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested after the queue is drained and before the deadline is looked at, so even a wait
        // of 0 milliseconds handles pending messages and tests once.
        if (condition()) {
            return true;
        }
        // Sets the length of the next wait, at most 10 milliseconds: with 250 left it waits up to
        // 10, with 4 left up to 4.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        // Until a message comes, or a little while for a condition no message tells.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10),
                                  QS_ALLINPUT);
    }
}

} // namespace dialog_test
