/*
 * Presents a QTreeWidget without child rows as a report list. CreateReportList sets up the widget,
 * and the other methods find it through the window handle, returning a failure or empty value when
 * there is none. Cell texts live in the tree's items, while two custom data roles hold what Qt has
 * no place for: each column's format, on the header item, and each row's state bits, on its column
 * 0. InsertColumn records the format that InsertItem later reads to align a new row.
 */
#include "framework/ListCtrl.h"

#include "framework/FullHeightItemDelegate.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeWidget>

namespace {

constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kFormatRole = Qt::UserRole + 2;

// Only the low two bits choose the alignment, so other format flags may be set alongside; a value
// that is neither right nor centre falls back to left.
Qt::Alignment AlignmentOf(int nFormat) {
    switch (nFormat & 0x3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

QTreeWidget* CListCtrl::CreateReportList(QWidget* pParent, DWORD dwStyle) {
    auto* list = new QTreeWidget(pParent);
    // A new QTreeWidget starts with one column; dropping it makes the first InsertColumn create
    // column 0.
    list->setColumnCount(0);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSortingEnabled(false);
    // Lets Qt take one row's height for all rows, which holds because the delegate's extra height
    // depends on the font and not on the text.
    list->setUniformRowHeights(true);
    // Names too long for their column keep both ends: a piece's number shows.
    list->setTextElideMode(Qt::ElideMiddle);
    // Rows as tall as the font draws: the dots of "Ü" are not cut off.
    list->setItemDelegate(new CFullHeightItemDelegate(list));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode((dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->header()->setSortIndicatorShown(false);
    list->header()->setSectionsClickable(false);
    // List styles other than report keep the same widget and merely hide the header.
    list->setHeaderHidden((dwStyle & LVS_TYPEMASK) != LVS_REPORT);
    if (dwStyle & LVS_SHOWSELALWAYS) {
        // The selection keeps its colours when the list loses the focus.
        QPalette palette = list->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        list->setPalette(palette);
    }
    return list;
}

QTreeWidget* CListCtrl::GetTree() const {
    return qobject_cast<QTreeWidget*>(GetSafeHwnd());
}

// Opens a gap by appending an empty column and shifting contents right, since a QTreeWidget adds
// columns only at the end. An index past the end appends. The iSubItem field is not read.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    QTreeWidget* list = GetTree();
    if (list == nullptr || pColumn == nullptr || nCol < 0) {
        return -1;
    }
    const int count = GetColumnCount();
    const int at = std::min(nCol, count);
    QTreeWidgetItem* header = list->headerItem();
    // Widths and texts of the columns at and after the new one move one place right.
    std::vector<int> widths;
    for (int c = 0; c < count; ++c) {
        widths.push_back(list->columnWidth(c));
    }
    list->setColumnCount(count + 1);
    // Runs from right to left so that each column is copied before it is overwritten. Inserting at
    // 1 among 3 columns copies 2 to 3, then 1 to 2, and leaves 1 to be filled below.
    for (int c = count; c > at; --c) {
        header->setText(c, header->text(c - 1));
        // The format moves along with the visible alignment; otherwise rows inserted later would
        // be aligned for the wrong column.
        header->setData(c, kFormatRole, header->data(c - 1, kFormatRole));
        header->setTextAlignment(c, Qt::Alignment(QFlag(header->textAlignment(c - 1))));
        list->setColumnWidth(c, widths[c - 1]);
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = list->topLevelItem(r);
            item->setText(c, item->text(c - 1));
            item->setTextAlignment(c, Qt::Alignment(QFlag(item->textAlignment(c - 1))));
        }
    }
    const int format = (pColumn->mask & LVCF_FMT) ? pColumn->fmt : LVCFMT_LEFT;
    header->setText(at, (pColumn->mask & LVCF_TEXT) ? QString::fromStdString(pColumn->pszText)
                                                    : QString());
    header->setData(at, kFormatRole, format);
    header->setTextAlignment(at, AlignmentOf(format));
    // After the shift, this column still holds the texts of the one that moved right, so existing
    // rows are blanked here.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        list->topLevelItem(r)->setText(at, QString());
        list->topLevelItem(r)->setTextAlignment(at, AlignmentOf(format));
    }
    // Without a usable width, the column keeps whatever width the header already has at this
    // place.
    if ((pColumn->mask & LVCF_WIDTH) && pColumn->cx >= 0) {
        list->setColumnWidth(at, pColumn->cx);
    }
    return at;
}

// Negative indexes fail and those past the end append. The image and lParam arguments are ignored.
int CListCtrl::InsertItem(UINT nMask, int nItem, const std::string& text, UINT nState,
                          UINT nStateMask, int, LPARAM) {
    QTreeWidget* list = GetTree();
    if (list == nullptr || nItem < 0) {
        return -1;
    }
    const int at = std::min(nItem, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int c = 0; c < list->columnCount(); ++c) {
        item->setTextAlignment(c, AlignmentOf(list->headerItem()->data(c, kFormatRole).toInt()));
    }
    if (nMask & LVIF_TEXT) {
        item->setText(0, QString::fromStdString(text));
    }
    // State bits count only when LVIF_STATE is set, and then only those under nStateMask.
    const UINT state = (nMask & LVIF_STATE) ? (nState & nStateMask) : 0;
    item->setData(0, kStateRole, state);
    list->insertTopLevelItem(at, item);
    // Selection belongs to the tree, so it can be set only once the item has been inserted.
    if (state & LVIS_SELECTED) {
        item->setSelected(true);
    }
    return at;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const std::string& text) {
    QTreeWidget* list = GetTree();
    if (list == nullptr || nItem < 0 || nItem >= list->topLevelItemCount() || nSubItem < 0 ||
        nSubItem >= list->columnCount()) {
        return FALSE;
    }
    list->topLevelItem(nItem)->setText(nSubItem, QString::fromStdString(text));
    return TRUE;
}

// Only the row is checked here; for a column that does not exist, Qt returns an empty text.
std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
    QTreeWidget* list = GetTree();
    if (list == nullptr || nItem < 0 || nItem >= list->topLevelItemCount()) {
        return {};
    }
    return list->topLevelItem(nItem)->text(nSubItem).toStdString();
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    QTreeWidget* list = GetTree();
    if (list == nullptr || nItem < 0 || nItem >= list->topLevelItemCount()) {
        return 0;
    }
    QTreeWidgetItem* item = list->topLevelItem(nItem);
    // The selected bit stored at insertion goes stale once the user clicks elsewhere, so it is
    // masked out and taken from the live item. A row inserted as selected and since deselected
    // reports 0 for LVIS_SELECTED.
    UINT state = item->data(0, kStateRole).toUInt() & ~static_cast<UINT>(LVIS_SELECTED);
    if (item->isSelected()) {
        state |= LVIS_SELECTED;
    }
    return state & nMask;
}

BOOL CListCtrl::DeleteAllItems() {
    QTreeWidget* list = GetTree();
    if (list == nullptr) {
        return FALSE;
    }
    // Removes the rows only; columns, headings and their stored formats stay.
    list->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    QTreeWidget* list = GetTree();
    return list == nullptr ? 0 : list->topLevelItemCount();
}

int CListCtrl::GetColumnCount() const {
    QTreeWidget* list = GetTree();
    return list == nullptr ? 0 : list->columnCount();
}

int CListCtrl::GetColumnWidth(int nCol) const {
    QTreeWidget* list = GetTree();
    return list == nullptr ? 0 : list->columnWidth(nCol);
}

std::string CListCtrl::GetColumnText(int nCol) const {
    QTreeWidget* list = GetTree();
    return list == nullptr ? std::string() : list->headerItem()->text(nCol).toStdString();
}

int CListCtrl::GetColumnFormat(int nCol) const {
    QTreeWidget* list = GetTree();
    return list == nullptr ? 0 : list->headerItem()->data(nCol, kFormatRole).toInt();
}
