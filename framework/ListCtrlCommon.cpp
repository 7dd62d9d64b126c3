// The list control's overloads that come down to the others, on both halves.
#include "framework/ListCtrl.h"

int CListCtrl::InsertColumn(int nCol, const std::string& heading, int nFormat, int nWidth,
                            int nSubItem) {
    LVCOLUMN column;
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    column.pszText = heading;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(int nItem, const std::string& text) {
    return InsertItem(LVIF_TEXT, nItem, text, 0, 0);
}
