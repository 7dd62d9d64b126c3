#include "framework/ListBox.h"

#include "framework/ControlDefs.h"
#include "framework/StringSearch.h"

#include <QListWidget>
#include <QVariant>

#include <cstring>
#include <vector>

namespace {

std::string TextOf(LPARAM lParam) {
    return lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

} // namespace

QListWidget* CListBox::List() const {
    return qobject_cast<QListWidget*>(GetSafeHwnd());
}

int CListBox::AddString(const std::string& text) {
    QListWidget* list = List();
    if (list == nullptr) {
        return LB_ERR;
    }
    const QString value = QString::fromStdString(text);
    int index = list->count();
    if (list->property(kSortedListProperty).toBool()) {
        index = 0;
        while (index < list->count() &&
               QString::compare(list->item(index)->text(), value, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    list->insertItem(index, value);
    return index;
}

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

int CListBox::GetCount() const {
    const QListWidget* list = List();
    return list != nullptr ? list->count() : 0;
}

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
        return nSelect < 0 ? 0 : LB_ERR;
    }
    list->setCurrentRow(nSelect);
    return nSelect;
}

std::string CListBox::GetText(int nIndex) const {
    const QListWidget* list = List();
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) {
        return {};
    }
    return list->item(nIndex)->text().toStdString();
}

int CListBox::FindString(int nStartAfter, const std::string& text) const {
    std::vector<std::string> items;
    for (int i = 0; i < GetCount(); ++i) {
        items.push_back(GetText(i));
    }
    return FindStringPrefix(items, nStartAfter, text);
}

int CListBox::SelectString(int nStartAfter, const std::string& text) {
    const int found = FindString(nStartAfter, text);
    if (found != LB_ERR) {
        List()->setCurrentRow(found);
    }
    return found;
}

LRESULT CListBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(static_cast<LPARAM>(wParam));
    switch (message) {
    case LB_ADDSTRING:
        return AddString(TextOf(lParam));
    case LB_INSERTSTRING:
        return InsertString(index, TextOf(lParam));
    case LB_RESETCONTENT:
        ResetContent();
        return 0;
    case LB_GETCOUNT:
        return GetCount();
    case LB_GETCURSEL:
        return GetCurSel();
    case LB_SETCURSEL:
        return SetCurSel(index);
    case LB_GETTEXT: {
        if (index < 0 || index >= GetCount() || lParam == 0) {
            return LB_ERR;
        }
        const std::string text = GetText(index);
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case LB_FINDSTRING:
        return FindString(index, TextOf(lParam));
    case LB_SELECTSTRING:
        return SelectString(index, TextOf(lParam));
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
