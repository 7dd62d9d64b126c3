/*
 * Creates the progress bar as a child window and passes the stored range and position on to it.
 */
#include "framework/ProgressCtrl.h"

#include "framework/win32/Win32.h"

#include <algorithm>

// The bar's window; the messages that drive it are the same on both systems.
BOOL CProgressCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    HWND bar = CreateWindowExW(
        0, PROGRESS_CLASSW, L"", WS_CHILD | (dwStyle & WS_VISIBLE), rect.left, rect.top,
        rect.Width(), rect.Height(), pParentWnd->GetSafeHwnd(),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), win32::Instance(), nullptr);
    if (bar == nullptr) {
        return FALSE;
    }
    Attach(bar, true);
    Show();
    return TRUE;
}

// The range goes first because the control limits a position to its range. An upper bound below
// the lower one is raised to it: 10 and 5 are sent as 10 to 10. Without a window nothing is sent;
// Create calls this again once there is one.
void CProgressCtrl::Show() {
    if (HWND bar = GetSafeHwnd()) {
        SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(m_nLower),
                     static_cast<LPARAM>(std::max(m_nLower, m_nUpper)));
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(m_nPos), 0);
    }
}
