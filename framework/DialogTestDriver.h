#pragma once

// For tests: drives a dialog's controls as a user does, finding each control
// by its id. Both halves give Click, Type, Choose, Text and MenuItemEnabled; the Qt half gives
// the widgets themselves too (Control, Key). Include only in test programs.
#ifdef _WIN32
#include "framework/win32/DialogTestDriver.h"
#else

// For tests: drives a dialog's controls as a user does, with QtTest, finding
// each control by its id. Include only in test programs (they link Qt6::Test).

#include "framework/FrameWnd.h"
#include "framework/Wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <stdexcept>
#include <string>

namespace dialog_test {

// The control's widget, of the type asked for; throws when there is none.
template <class W = QWidget> W& Control(CWnd& dialog, int nID) {
    CWnd* control = dialog.GetDlgItem(nID);
    W* widget = control != nullptr ? qobject_cast<W*>(control->GetSafeHwnd()) : nullptr;
    if (widget == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID) + " of the type asked for");
    }
    return *widget;
}

// A left click: on the box of a check box or radio button, else in the middle.
inline void Click(CWnd& dialog, int nID) {
    auto& button = Control<QAbstractButton>(dialog, nID);
    QPoint where = button.rect().center();
    if (button.isCheckable()) {
        const int indicator =
            button.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button);
        where = QPoint(indicator / 2 + 1, button.height() / 2);
    }
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, where);
}

// Types the text, key by key, into the control.
inline void Type(CWnd& dialog, int nID, const std::string& text) {
    QTest::keyClicks(&Control(dialog, nID), QString::fromStdString(text));
}

inline void Key(CWnd& dialog, int nID, Qt::Key key) {
    QTest::keyClick(&Control(dialog, nID), key);
}

// The control's text as the user reads it.
inline std::string Text(CWnd& dialog, int nID) {
    CWnd* control = dialog.GetDlgItem(nID);
    if (control == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID));
    }
    return control->GetWindowText();
}

// Whether the frame's menu offers the command's item as enabled.
inline bool MenuItemEnabled(CFrameWnd& frame, UINT nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
            return action->isEnabled();
        }
    }
    throw std::runtime_error("no menu item " + std::to_string(nID));
}

// Chooses item nIndex of a drop-down list with the keyboard: Home, then Down.
inline void Choose(CWnd& dialog, int nID, int nIndex) {
    auto& combo = Control<QComboBox>(dialog, nID);
    QTest::keyClick(&combo, Qt::Key_Home);
    for (int i = 0; i < nIndex; ++i) {
        QTest::keyClick(&combo, Qt::Key_Down);
    }
}

} // namespace dialog_test
#endif
