/*
 * Gives callers a list view that speaks narrow strings, converting text to wide on the way in and
 * back on the way out. The methods reach the control through Send, while painting comes the other
 * way: a parent window passes the list's custom-draw notices to DrawListText. That function leaves
 * cells that fit to the system and paints longer ones itself with the middle left out. It also
 * reports the text of the cells it handles to the ListTextDrawn hook when one is set.
 */
#include "framework/ListCtrl.h"

#include "framework/TextElision.h"

#include "framework/win32/Win32.h"

namespace {

// Without a window the answer is 0, which reads as no rows, empty text or failure. The insert
// methods check the handle themselves, because 0 would look like a valid index.
LRESULT Send(HWND list, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return list != nullptr ? SendMessageW(list, message, wParam, lParam) : 0;
}

// Only the two alignment bits count, and anything but right or center becomes left.
// GetColumnFormat maps the same numbers back.
int ColumnFormat(int nFormat) {
    switch (nFormat & 0x3) {
    case LVCFMT_RIGHT:
        return 0x0001; // the system's LVCFMT_RIGHT
    case LVCFMT_CENTER:
        return 0x0002;
    default:
        return 0x0000;
    }
}

// Room the system's list view leaves at each side of a cell's text.
constexpr int kCellPadding = 6;

} // namespace

// The hook is handed out by reference so that a caller can assign it; it starts empty, and
// DrawListText tests it before calling.
std::function<void(HWND, int, int, const std::string&)>& win32::ListTextDrawn() {
    static std::function<void(HWND, int, int, const std::string&)> hook;
    return hook;
}

bool win32::IsListView(HWND hWnd) {
    wchar_t name[32] = {};
    return hWnd != nullptr && GetClassNameW(hWnd, name, 32) > 0 &&
           lstrcmpiW(name, WC_LISTVIEWW) == 0;
}

// Custom drawing goes down in stages: the answer for the whole list asks for notices by row, and
// the answer for a row asks for them by cell. Without both answers the cell stage below would not
// be reached.
LRESULT win32::DrawListText(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        break;
    default:
        return CDRF_DODEFAULT;
    }
    HWND list = draw.nmcd.hdr.hwndFrom;
    const auto item = static_cast<WPARAM>(draw.nmcd.dwItemSpec);
    std::wstring text(1024, L'\0');
    LVITEMW get{};
    get.iSubItem = draw.iSubItem;
    get.pszText = text.data();
    get.cchTextMax = static_cast<int>(text.size());
    // The message returns the number of characters copied, without the closing null, so the buffer
    // is cut to that. Text beyond 1023 characters is not seen.
    text.resize(static_cast<std::size_t>(
        Send(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&get))));
    RECT cell{};
    // LVM_GETSUBITEMRECT reads the column from top and the wanted part from left, then overwrites
    // both with the rectangle. LVIR_LABEL matters for column 0, whose full bounds would cover the
    // whole row.
    cell.top = draw.iSubItem;
    cell.left = LVIR_LABEL;
    const auto drawn = [&](const std::wstring& shown) {
        if (ListTextDrawn()) {
            ListTextDrawn()(list, static_cast<int>(item), draw.iSubItem, win32::Narrow(shown));
        }
    };
    if (text.empty() || !Send(list, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&cell))) {
        drawn(text);
        return CDRF_DODEFAULT;
    }
    HDC dc = draw.nmcd.hdc;
    // A cell from 100 to 200 leaves 100 - 12 = 88 for text: a text 88 wide is left to the system,
    // one 89 wide is shortened.
    const int room = cell.right - cell.left - 2 * kCellPadding;
    // Measuring in the drawing's own device context uses the font the cell is drawn with. The
    // elision works on narrow strings, so each piece is widened first.
    const auto measure = [dc](const std::string& piece) {
        const std::wstring wide = win32::Wide(piece);
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        return static_cast<int>(extent.cx);
    };
    const std::string full = win32::Narrow(text);
    if (measure(full) <= room) {
        drawn(text);
        return CDRF_DODEFAULT;
    }
    const std::wstring shown = win32::Wide(CTextElision::ElideMiddle(full, room, measure));
    drawn(shown);
    // The cell as the system would draw it, with the middle of its text left out.
    const bool selected = (Send(list, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    // A selected row has the highlight colors only while the list holds the focus, and the button
    // colors otherwise.
    const bool focused = GetFocus() == list;
    const int back = selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW;
    const int fore = selected ? (focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT) : COLOR_WINDOWTEXT;
    FillRect(dc, &cell, GetSysColorBrush(back));
    SetTextColor(dc, GetSysColor(fore));
    SetBkMode(dc, TRANSPARENT);
    RECT textRect = cell;
    textRect.left += kCellPadding;
    textRect.right -= kCellPadding;
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The system must not draw this cell again, or the full text would go over the shortened one.
    return CDRF_SKIPDEFAULT;
}

// Only the fields named in the caller's mask are passed on, and a negative width is left out.
// Returns the new column's index, or -1 on failure.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    HWND list = GetSafeHwnd();
    if (list == nullptr || pColumn == nullptr || nCol < 0) {
        return -1;
    }
    std::wstring text = win32::Wide(pColumn->pszText);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT;
    column.fmt = (pColumn->mask & LVCF_FMT) ? ColumnFormat(pColumn->fmt) : 0;
    if (pColumn->mask & LVCF_TEXT) {
        column.mask |= LVCF_TEXT;
        column.pszText = text.data();
    }
    if ((pColumn->mask & LVCF_WIDTH) && pColumn->cx >= 0) {
        column.mask |= LVCF_WIDTH;
        column.cx = pColumn->cx;
    }
    if (pColumn->mask & LVCF_SUBITEM) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = pColumn->iSubItem;
    }
    return static_cast<int>(Send(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol),
                                 reinterpret_cast<LPARAM>(&column)));
}

// The last two arguments are ignored, so no image or item data reaches the control. The result is
// the row's actual index, or -1 on failure.
int CListCtrl::InsertItem(UINT nMask, int nItem, const std::string& text, UINT nState,
                          UINT nStateMask, int, LPARAM) {
    HWND list = GetSafeHwnd();
    if (list == nullptr || nItem < 0) {
        return -1;
    }
    std::wstring wide = win32::Wide(text);
    LVITEMW item{};
    item.iItem = nItem;
    if (nMask & LVIF_TEXT) {
        item.mask |= LVIF_TEXT;
        item.pszText = wide.data();
    }
    if (nMask & LVIF_STATE) {
        item.mask |= LVIF_STATE;
        item.state = nState;
        item.stateMask = nStateMask;
    }
    return static_cast<int>(Send(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const std::string& text) {
    std::wstring wide = win32::Wide(text);
    LVITEMW item{};
    item.iSubItem = nSubItem;
    item.pszText = wide.data();
    // The row travels in wParam, which is why the item structure carries only the column and the
    // text.
    return static_cast<BOOL>(Send(GetSafeHwnd(), LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem),
                                  reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
    std::wstring text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = nSubItem;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = Send(GetSafeHwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem),
                             reinterpret_cast<LPARAM>(&item));
    text.resize(static_cast<std::size_t>(length));
    return win32::Narrow(text);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(
        Send(GetSafeHwnd(), LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), nMask));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(Send(GetSafeHwnd(), LVM_DELETEALLITEMS));
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(Send(GetSafeHwnd(), LVM_GETITEMCOUNT));
}

// The columns are counted by the list's header control; a list without one has 0.
int CListCtrl::GetColumnCount() const {
    HWND header = reinterpret_cast<HWND>(Send(GetSafeHwnd(), LVM_GETHEADER));
    return header != nullptr ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(Send(GetSafeHwnd(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

std::string CListCtrl::GetColumnText(int nCol) const {
    std::wstring text(256, L'\0');
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text.data();
    column.cchTextMax = static_cast<int>(text.size());
    if (!Send(GetSafeHwnd(), LVM_GETCOLUMNW, static_cast<WPARAM>(nCol),
              reinterpret_cast<LPARAM>(&column))) {
        return {};
    }
    // This message reports success and not a length, so the text is taken up to its first null.
    return win32::Narrow(text.c_str());
}

int CListCtrl::GetColumnFormat(int nCol) const {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT;
    // A column that can't be read counts as left-aligned.
    if (!Send(GetSafeHwnd(), LVM_GETCOLUMNW, static_cast<WPARAM>(nCol),
              reinterpret_cast<LPARAM>(&column))) {
        return LVCFMT_LEFT;
    }
    switch (column.fmt & 0x3) {
    case 0x0001:
        return LVCFMT_RIGHT;
    case 0x0002:
        return LVCFMT_CENTER;
    default:
        return LVCFMT_LEFT;
    }
}
