/*
 * Maps the check-state calls and button messages of a dialog button onto the Qt widget behind it.
 * SendMessage unpacks BM_SETCHECK, BM_GETCHECK and BM_GETSTATE into the methods here and leaves
 * other messages to CWnd. Without a button widget, setting does nothing and reading gives
 * BST_UNCHECKED or 0.
 */
#include "framework/Button.h"

#include <QCheckBox>

QAbstractButton* CButton::Button() const {
    return qobject_cast<QAbstractButton*>(GetSafeHwnd());
}

void CButton::SetCheck(int nCheck) {
    QAbstractButton* button = Button();
    if (button == nullptr || !button->isCheckable()) {
        return;
    }
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        // Only a QCheckBox can show the third state. A value other than BST_INDETERMINATE and
        // BST_UNCHECKED counts as checked.
        box->setCheckState(nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                           : nCheck == BST_UNCHECKED   ? Qt::Unchecked
                                                       : Qt::Checked);
        return;
    }
    // A radio button has two states, so BST_INDETERMINATE checks it.
    button->setChecked(nCheck != BST_UNCHECKED);
}

int CButton::GetCheck() const {
    QAbstractButton* button = Button();
    if (button == nullptr) {
        return BST_UNCHECKED;
    }
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        switch (box->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

UINT CButton::GetState() const {
    QAbstractButton* button = Button();
    if (button == nullptr) {
        return 0;
    }
    // The check state is the base value, and the pushed and focus bits are added to it.
    UINT state = static_cast<UINT>(GetCheck());
    if (button->isDown()) {
        state |= BST_PUSHED;
    }
    if (button->hasFocus()) {
        state |= BST_FOCUS;
    }
    return state;
}

LRESULT CButton::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        return 0;
    case BM_GETCHECK:
        return GetCheck();
    case BM_GETSTATE:
        return static_cast<LRESULT>(GetState());
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
