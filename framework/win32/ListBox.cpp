/*
 * Passes a list box's calls on to the system's control as messages, widening text on the way;
 * methods with a result give LB_ERR when there is no window.
 */
#include "framework/ListBox.h"

#include "framework/win32/Win32.h"

int CListBox::AddString(const std::string& text) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return LB_ERR;
    }
    const std::wstring wide = win32::Wide(text);
    return static_cast<int>(
        SendMessageW(hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

// An index of -1 adds the text at the end. Unlike LB_ADDSTRING, this message does not sort, even
// in a sorted list box.
int CListBox::InsertString(int nIndex, const std::string& text) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return LB_ERR;
    }
    const std::wstring wide = win32::Wide(text);
    return static_cast<int>(SendMessageW(hWnd, LB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                         reinterpret_cast<LPARAM>(wide.c_str())));
}

void CListBox::ResetContent() {
    if (HWND hWnd = GetSafeHwnd()) {
        SendMessageW(hWnd, LB_RESETCONTENT, 0, 0);
    }
}

int CListBox::GetCurSel() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<int>(SendMessageW(hWnd, LB_GETCURSEL, 0, 0)) : LB_ERR;
}

// Passing -1 clears the selection, and the control then answers LB_ERR although nothing failed.
int CListBox::SetCurSel(int nSelect) {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr
               ? static_cast<int>(SendMessageW(hWnd, LB_SETCURSEL, static_cast<WPARAM>(nSelect), 0))
               : LB_ERR;
}

LRESULT CListBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Callers send narrow text here, which the wide message would misread, so it goes through
    // AddString. Null text becomes an empty row.
    if (message == LB_ADDSTRING) {
        return AddString(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
    }
    return CWnd::SendMessage(message, wParam, lParam);
}
