#pragma once

#include "framework/Wnd.h"

#include <string>

#ifndef _WIN32
class QTreeWidget;
#endif

// A column description, as the list control's insert-column message takes it.
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    std::string pszText;
    int iSubItem = 0;
};

// The report list: columns with headers, rows of texts. No sorting, no
// editing. Rows are as tall as everything the font draws (see
// FullHeightItemDelegate.h).
class CListCtrl : public CWnd {
public:
    CListCtrl() = default;

#ifndef _WIN32
    // Makes a report list as a child of pParent.
    static QTreeWidget* CreateReportList(QWidget* pParent, DWORD dwStyle);
#endif

    // The index of the new column, or -1.
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    int InsertColumn(int nCol, const std::string& heading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    // The index of the new row, or -1. The state bits under nStateMask are kept with the row.
    int InsertItem(UINT nMask, int nItem, const std::string& text, UINT nState, UINT nStateMask,
                   int nImage = 0, LPARAM lParam = 0);
    int InsertItem(int nItem, const std::string& text);
    BOOL SetItemText(int nItem, int nSubItem, const std::string& text);
    std::string GetItemText(int nItem, int nSubItem) const;
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetColumnCount() const;
    int GetColumnWidth(int nCol) const;
    std::string GetColumnText(int nCol) const;
    int GetColumnFormat(int nCol) const;

#ifndef _WIN32
    QTreeWidget* GetTree() const;
#endif
};
