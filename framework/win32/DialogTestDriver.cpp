#include "framework/DialogTestDriver.h"

#include "framework/FrameWnd.h"
#include "framework/Wnd.h"

#include "framework/win32/Win32.h"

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

void Key(HWND hWnd, WPARAM vk) {
    SendMessageW(hWnd, WM_KEYDOWN, vk, 1);
    SendMessageW(hWnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
}

} // namespace

void Click(CWnd& dialog, int nID) {
    SendMessageW(ControlWindow(dialog, nID), BM_CLICK, 0, 0);
}

void Type(CWnd& dialog, int nID, const std::string& text) {
    HWND hWnd = ControlWindow(dialog, nID);
    if (GetFocus() != hWnd) {
        SetFocus(hWnd);
    }
    for (wchar_t c : win32::Wide(text)) {
        SendMessageW(hWnd, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
}

void Choose(CWnd& dialog, int nID, int nIndex) {
    HWND hWnd = ControlWindow(dialog, nID);
    SetFocus(hWnd);
    Key(hWnd, VK_HOME);
    for (int i = 0; i < nIndex; ++i) {
        Key(hWnd, VK_DOWN);
    }
}

std::string Text(CWnd& dialog, int nID) {
    return win32::TextOf(ControlWindow(dialog, nID));
}

bool MenuItemEnabled(CFrameWnd& frame, unsigned nID) {
    HMENU menu = frame.GetSafeHwnd() != nullptr ? GetMenu(frame.GetSafeHwnd()) : nullptr;
    const UINT state = menu != nullptr ? GetMenuState(menu, nID, MF_BYCOMMAND) : UINT(-1);
    if (state == UINT(-1)) {
        throw std::runtime_error("no menu item " + std::to_string(nID));
    }
    return (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

} // namespace dialog_test
