/*
 * Maps list box calls onto a QListWidget, looked up anew from the window handle on each call.
 * Without such a widget, adding and selecting return LB_ERR. Sorting is a property on the widget
 * that AddString alone consults, leaving the place to CListItems.
 */
#include "framework/ListBox.h"

#include "framework/ControlDefs.h"
#include "framework/ListItems.h"

#include <QListWidget>
#include <QVariant>

QListWidget* CListBox::List() const {
    return qobject_cast<QListWidget*>(GetSafeHwnd());
}

CListItems CListBox::Items() const {
    const QListWidget* list = List();
    return CListItems(list != nullptr ? list->model() : nullptr);
}

int CListBox::AddString(const std::string& text) {
    QListWidget* list = List();
    if (list == nullptr) {
        return LB_ERR;
    }
    const int index =
        list->property(kSortedListProperty).toBool() ? Items().SortedPlace(text) : list->count();
    list->insertItem(index, QString::fromStdString(text));
    return index;
}

// A negative index appends, as does one equal to the count; a larger one fails. The sorted
// property is not looked at, so the caller's place stands.
int CListBox::InsertString(int nIndex, const std::string& text) {
    QListWidget* list = List();
    if (list == nullptr || nIndex > list->count()) {
        return LB_ERR;
    }
    const int index = nIndex < 0 ? list->count() : nIndex;
    list->insertItem(index, QString::fromStdString(text));
    return index;
}

void CListBox::ResetContent() {
    if (QListWidget* list = List()) {
        list->clear();
    }
}

// Asks for the selection, not the current row, because Qt can keep a current row with nothing
// selected.
int CListBox::GetCurSel() const {
    const QListWidget* list = List();
    if (list == nullptr || list->selectedItems().isEmpty()) {
        return LB_ERR;
    }
    return list->row(list->selectedItems().front());
}

int CListBox::SetCurSel(int nSelect) {
    QListWidget* list = List();
    if (list == nullptr) {
        return LB_ERR;
    }
    if (nSelect < 0 || nSelect >= list->count()) {
        list->clearSelection();
        // Both cases clear the selection, but only an index past the end counts as an error.
        return nSelect < 0 ? 0 : LB_ERR;
    }
    list->setCurrentRow(nSelect);
    return nSelect;
}

LRESULT CListBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LB_ADDSTRING) {
        return AddString(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
    }
    return CWnd::SendMessage(message, wParam, lParam);
}
