#include "framework/ComboBox.h"

#include "framework/ControlDefs.h"
#include "framework/StringSearch.h"

#include <QComboBox>
#include <QVariant>

#include <cstring>
#include <vector>

namespace {

std::string TextOf(LPARAM lParam) {
    return lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

// A string added to an empty list is not selected by the adding alone.
void InsertKeepingSelection(QComboBox& combo, int index, const QString& text) {
    const bool bNoneSelected = combo.currentIndex() < 0;
    combo.insertItem(index, text);
    if (bNoneSelected) {
        combo.setCurrentIndex(-1);
    }
}

} // namespace

QComboBox* CComboBox::Combo() const {
    return qobject_cast<QComboBox*>(GetSafeHwnd());
}

int CComboBox::AddString(const std::string& text) {
    QComboBox* combo = Combo();
    if (combo == nullptr) {
        return CB_ERR;
    }
    const QString value = QString::fromStdString(text);
    int index = combo->count();
    if (combo->property(kSortedListProperty).toBool()) {
        index = 0;
        while (index < combo->count() &&
               QString::compare(combo->itemText(index), value, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    InsertKeepingSelection(*combo, index, value);
    return index;
}

int CComboBox::InsertString(int nIndex, const std::string& text) {
    QComboBox* combo = Combo();
    if (combo == nullptr || nIndex > combo->count()) {
        return CB_ERR;
    }
    const int index = nIndex < 0 ? combo->count() : nIndex;
    InsertKeepingSelection(*combo, index, QString::fromStdString(text));
    return index;
}

void CComboBox::ResetContent() {
    if (QComboBox* combo = Combo()) {
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    const QComboBox* combo = Combo();
    return combo != nullptr ? combo->count() : 0;
}

int CComboBox::GetCurSel() const {
    const QComboBox* combo = Combo();
    return combo != nullptr ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    QComboBox* combo = Combo();
    if (combo == nullptr) {
        return CB_ERR;
    }
    if (nSelect < 0 || nSelect >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(nSelect);
    return nSelect;
}

std::string CComboBox::GetLBText(int nIndex) const {
    const QComboBox* combo = Combo();
    if (combo == nullptr || nIndex < 0 || nIndex >= combo->count()) {
        return {};
    }
    return combo->itemText(nIndex).toStdString();
}

int CComboBox::FindString(int nStartAfter, const std::string& text) const {
    std::vector<std::string> items;
    for (int i = 0; i < GetCount(); ++i) {
        items.push_back(GetLBText(i));
    }
    return FindStringPrefix(items, nStartAfter, text);
}

int CComboBox::SelectString(int nStartAfter, const std::string& text) {
    const int found = FindString(nStartAfter, text);
    if (found != CB_ERR) {
        Combo()->setCurrentIndex(found);
    }
    return found;
}

LRESULT CComboBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(static_cast<LPARAM>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        return AddString(TextOf(lParam));
    case CB_INSERTSTRING:
        return InsertString(index, TextOf(lParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(index);
    case CB_GETLBTEXTLEN:
        return index >= 0 && index < GetCount() ? static_cast<LRESULT>(GetLBText(index).size())
                                                : CB_ERR;
    case CB_GETLBTEXT: {
        if (index < 0 || index >= GetCount() || lParam == 0) {
            return CB_ERR;
        }
        const std::string text = GetLBText(index);
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_FINDSTRING:
        return FindString(index, TextOf(lParam));
    case CB_SELECTSTRING:
        return SelectString(index, TextOf(lParam));
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
