/*
 * Hands an edit's limit and read-only requests to the system's control; without a window they do
 * nothing and answer 0. LimitText and SetReadOnly go through SendMessage, which sends these
 * messages straight to the control and the rest to CWnd::SendMessage. GetLimitText, being const,
 * asks the system itself.
 */
#include "framework/Edit.h"

#include "framework/win32/Win32.h"

void CEdit::LimitText(int nChars) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
}

int CEdit::GetLimitText() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<int>(SendMessageW(hWnd, EM_GETLIMITTEXT, 0, 0)) : 0;
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}

LRESULT CEdit::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return 0;
    }
    switch (message) {
    case EM_LIMITTEXT:
        // 0 is the largest limit, as on the other system: 32767 characters.
        return SendMessageW(hWnd, EM_LIMITTEXT, wParam != 0 ? wParam : 32767, 0);
    case EM_GETLIMITTEXT:
    case EM_SETREADONLY:
        return SendMessageW(hWnd, message, wParam, lParam);
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
