/*
 * Reads and sets a button's check state through the system's button messages; without a window the
 * answers are 0.
 */
#include "framework/Button.h"

#include "framework/win32/Win32.h"

void CButton::SetCheck(int nCheck) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

int CButton::GetCheck() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<int>(SendMessageW(hWnd, BM_GETCHECK, 0, 0)) : 0;
}

UINT CButton::GetState() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<UINT>(SendMessageW(hWnd, BM_GETSTATE, 0, 0)) : 0;
}

// Passes three button messages to the control; the rest go to CWnd, which handles text messages
// and otherwise answers 0.
LRESULT CButton::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return 0;
    }
    switch (message) {
    case BM_GETCHECK:
    case BM_SETCHECK:
    case BM_GETSTATE:
        return SendMessageW(hWnd, message, wParam, lParam);
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
