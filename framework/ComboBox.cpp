/*
 * Gives a QComboBox the index and string conventions of a Windows combo box. SendMessage decodes
 * the CB_ messages and calls the same methods that direct callers use. Changes go to the widget
 * itself, while counting, reading and searching go through a CListItems built on its model for
 * each call. Qt's -1 for no current item and CB_ERR are the same value, so indexes pass through
 * unconverted.
 */
#include "framework/ComboBox.h"

#include "framework/ControlDefs.h"
#include "framework/ListItems.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QVariant>

#include <utility>

namespace {

// Shows an item whose text it knows by the name given for it.
class ShownNames : public QStyledItemDelegate {
public:
    ShownNames(std::map<QString, QString> names, QObject* parent)
        : QStyledItemDelegate(parent), m_names(std::move(names)) {}

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const auto found = m_names.find(value.toString());
        // An item without a given name is drawn with its own text.
        return found != m_names.end() ? found->second
                                      : QStyledItemDelegate::displayText(value, locale);
    }

private:
    std::map<QString, QString> m_names;
};

std::string TextOf(LPARAM lParam) {
    // A zero lParam reads as an empty string, so CB_ADDSTRING with 0 adds an empty item.
    return lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

// A string added to an empty list is not selected by the adding alone.
void InsertKeepingSelection(QComboBox& combo, int index, const QString& text) {
    // QComboBox makes the first item put into an empty list current, which is undone here. An
    // existing selection needs no care, since Qt moves the current index along when an item goes
    // in above it.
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

CListItems CComboBox::Items() const {
    const QComboBox* combo = Combo();
    return CListItems(combo != nullptr ? combo->model() : nullptr);
}

int CComboBox::AddString(const std::string& text) {
    QComboBox* combo = Combo();
    if (combo == nullptr) {
        return CB_ERR;
    }
    const int index =
        combo->property(kSortedListProperty).toBool() ? Items().SortedPlace(text) : combo->count();
    InsertKeepingSelection(*combo, index, QString::fromStdString(text));
    return index;
}

void CComboBox::ResetContent() {
    if (QComboBox* combo = Combo()) {
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    return Items().GetCount();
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
    return Items().GetText(nIndex);
}

void CComboBox::ShowItemsAs(std::map<std::string, std::string> names) {
    QComboBox* combo = Combo();
    if (combo == nullptr) {
        return;
    }
    std::map<QString, QString> shown;
    for (auto& [text, name] : names) {
        shown[QString::fromStdString(text)] = QString::fromStdString(name);
    }
    // The view is the delegate's parent because setItemDelegate does not take ownership. Only the
    // drawing in the list changes; the model keeps the real texts, so searches still match those
    // and not the names.
    combo->view()->setItemDelegate(new ShownNames(std::move(shown), combo->view()));
}

int CComboBox::FindString(int nStartAfter, const std::string& text) const {
    return Items().FindPrefix(nStartAfter, text);
}

int CComboBox::SelectString(int nStartAfter, const std::string& text) {
    const int found = FindString(nStartAfter, text);
    if (found != CB_ERR) {
        // Combo() is used without a check, which relies on the search finding nothing when there
        // is no combo box.
        Combo()->setCurrentIndex(found);
    }
    return found;
}

LRESULT CComboBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The index arrives in an unsigned wParam. Going through the signed LPARAM brings -1 back as
    // -1, which clears the selection in CB_SETCURSEL and searches from the top in CB_SELECTSTRING.
    const int index = static_cast<int>(static_cast<LPARAM>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        return AddString(TextOf(lParam));
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(index);
    case CB_SELECTSTRING:
        return SelectString(index, TextOf(lParam));
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
