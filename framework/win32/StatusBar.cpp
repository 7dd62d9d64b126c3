/*
 * Creates a frame's status bar, divides it into panes and moves text in and out of them. m_panes
 * keeps the pane ids in order, and a pane's position there is also its part number in the system
 * control. SetIndicators replaces that list, has LayoutPanes compute the edges and then writes the
 * texts. Separator panes share the width that the indicator panes leave over, and pane 0 is the
 * one that carries the message text.
 */
#include "framework/StatusBar.h"

#include "framework/FrameWnd.h"
#include "framework/ResourceTable.h"

#include "framework/win32/Win32.h"

#include <string>

BOOL CStatusBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    HWND bar = CreateWindowExW(
        0, STATUSCLASSNAMEW, L"", WS_CHILD | (dwStyle & WS_VISIBLE) | SBARS_SIZEGRIP, 0, 0, 0, 0,
        pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
        win32::Instance(), nullptr);
    if (bar == nullptr) {
        return FALSE;
    }
    Attach(bar, false);
    JoinFrame(pParentWnd, nID, dwStyle);
    return TRUE;
}

namespace {

// How wide a pane must be to show its indicator's text in the bar's font.
int PaneWidth(HWND bar, const std::string& text) {
    HDC dc = GetDC(bar);
    auto font = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
    // Without a font of its own the bar reports null, so the stock font is measured instead.
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring wide = win32::Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    // The previous font must be selected again before the device context is released.
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    int borders[3] = {};
    SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // The third border value is the gap between panes, counted on both sides: a text 40 wide with
    // a gap of 2 needs 40 + 4 + 6 = 50 pixels.
    return size.cx + 2 * borders[2] + 6;
}

} // namespace

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    HWND bar = GetSafeHwnd();
    if (bar == nullptr) {
        return FALSE;
    }
    m_panes.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        m_panes.push_back({lpIDArray[i]});
        if (lpIDArray[i] != ID_SEPARATOR && !CResourceTable::Get().FindString(lpIDArray[i])) {
            // A missing string only changes the result; the pane is still made, so the later
            // indexes stay in step with the caller's array.
            ok = FALSE;
        }
    }
    // The parts must exist before texts can be put into them.
    LayoutPanes();
    for (int i = 0; i < nIDCount; ++i) {
        if (lpIDArray[i] != ID_SEPARATOR) {
            SetPaneText(i, CResourceTable::Get().LoadString(lpIDArray[i]));
        }
    }
    return ok;
}

void CStatusBar::LayoutPanes() {
    HWND bar = GetSafeHwnd();
    if (bar == nullptr || m_panes.empty()) {
        return;
    }
    RECT client{};
    ::GetClientRect(bar, &client);
    std::vector<int> widths(m_panes.size(), 0);
    int fixed = 0;
    int stretching = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR) {
            ++stretching;
        } else {
            widths[i] = PaneWidth(bar, CResourceTable::Get().LoadString(m_panes[i].id));
            fixed += widths[i];
        }
    }
    // The size grip takes the bar's height at its right end.
    const int room = static_cast<int>(client.right) - fixed - static_cast<int>(client.bottom);
    std::vector<int> edges;
    int edge = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR) {
            // In a client area of 600 by 20 with one indicator 60 wide and two separators, the
            // room is 600 - 60 - 20 = 520, so each separator gets 260. If the window is too
            // narrow, they shrink to zero instead of turning negative.
            widths[i] = std::max(0, room / std::max(1, stretching));
        }
        edge += widths[i];
        // The control takes right edges, not widths, and -1 means up to the window's end. A
        // separator of 260, an indicator of 60 and a last separator give 260, 320 and -1.
        edges.push_back(i + 1 == m_panes.size() ? -1 : edge);
    }
    SendMessageW(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

BOOL CStatusBar::SetPaneText(int nIndex, const std::string& text, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount() || GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    const std::wstring wide = win32::Wide(text);
    SendMessageW(GetSafeHwnd(), SB_SETTEXTW, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(wide.c_str()));
    if (bUpdate) {
        ::UpdateWindow(GetSafeHwnd());
    }
    return TRUE;
}

std::string CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount() || GetSafeHwnd() == nullptr) {
        return {};
    }
    // The low word holds the length, the high word the way the text is drawn.
    const auto length =
        LOWORD(SendMessageW(GetSafeHwnd(), SB_GETTEXTLENGTHW, static_cast<WPARAM>(nIndex), 0));
    // The control writes a terminating zero as well; the resize below takes it off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(GetSafeHwnd(), SB_GETTEXTW, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return win32::Narrow(text);
}

void CStatusBar::SetMessageText(const std::string& text) {
    SetPaneText(0, text);
}

std::string CStatusBar::GetMessageText() const {
    return GetPaneText(0);
}

void CStatusBar::GetItemRect(int nIndex, CRect* pRect) const {
    // An index out of range or a bar without a window gives an empty rectangle at the origin.
    RECT r{};
    if (nIndex >= 0 && nIndex < GetCount() && GetSafeHwnd() != nullptr) {
        SendMessageW(GetSafeHwnd(), SB_GETRECT, static_cast<WPARAM>(nIndex),
                     reinterpret_cast<LPARAM>(&r));
    }
    *pRect = CRect(r.left, r.top, r.right, r.bottom);
}
