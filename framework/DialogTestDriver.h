#pragma once

// For tests: drives a dialog's controls as a user does, finding each control
// by its id. Both halves give the same calls: Click, Type, Clear, Key, Choose,
// DoubleClickRow, CloseBox, SetEnabled; Text, Items, StaticTexts, Selected,
// RowRect; Enabled, Shown, Checked, CheckState, ReadOnly, Framed, HasPicture, TabStop, HasFocus;
// MenuItemEnabled; WaitFor. The Qt half gives the widgets themselves too (Control, Key with a Qt
// key). Include only in test programs.
#ifdef _WIN32
#include "framework/win32/DialogTestDriver.h"
#else

// For tests: drives a dialog's controls as a user does, with QtTest, finding
// each control by its id. Include only in test programs (they link Qt6::Test).

#include "framework/DialogTestKeys.h"
#include "framework/FrameWnd.h"
#include "framework/Rect.h"
#include "framework/Wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

// A key pressed and released in the control.
inline void Key(CWnd& dialog, int nID, Keys key) {
    static const Qt::Key keys[] = {Qt::Key_Home,   Qt::Key_End,      Qt::Key_Up,     Qt::Key_Down,
                                   Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Return, Qt::Key_Escape,
                                   Qt::Key_Delete, Qt::Key_Backspace};
    Key(dialog, nID, keys[static_cast<int>(key)]);
}

// Empties an edit as a user does: all of its text selected, then Delete.
inline void Clear(CWnd& dialog, int nID) {
    auto& edit = Control<QLineEdit>(dialog, nID);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
}

// Whether the control takes the mouse and keys (not greyed).
inline bool Enabled(CWnd& dialog, int nID) {
    return Control(dialog, nID).isEnabled();
}

// Whether the control is shown in its dialog (not hidden).
inline bool Shown(CWnd& dialog, int nID) {
    return !Control(dialog, nID).isHidden();
}

// Whether a check box or radio button is checked.
inline bool Checked(CWnd& dialog, int nID) {
    return Control<QAbstractButton>(dialog, nID).isChecked();
}

// A check box's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
inline int CheckState(CWnd& dialog, int nID) {
    auto* box = qobject_cast<QCheckBox*>(&Control<QAbstractButton>(dialog, nID));
    if (box != nullptr && box->checkState() == Qt::PartiallyChecked) {
        return BST_INDETERMINATE;
    }
    return Checked(dialog, nID) ? BST_CHECKED : BST_UNCHECKED;
}

// A click on the dialog's close box.
inline void CloseBox(CWnd& dialog) {
    if (dialog.GetSafeHwnd() == nullptr) {
        throw std::runtime_error("no dialog");
    }
    dialog.GetSafeHwnd()->close();
}

// Greys the control out or lets it take the mouse and keys again, as the
// program does.
inline void SetEnabled(CWnd& dialog, int nID, bool bEnabled) {
    Control(dialog, nID).setEnabled(bEnabled);
}

// Whether an edit has a frame drawn round it.
inline bool Framed(CWnd& dialog, int nID) {
    return Control<QLineEdit>(dialog, nID).hasFrame();
}

// Whether an icon control shows a picture.
inline bool HasPicture(CWnd& dialog, int nID) {
    return !Control<QLabel>(dialog, nID).pixmap().isNull();
}

// The texts of the dialog's static controls (texts and icons), in the
// order of its template.
inline std::vector<std::string> StaticTexts(CWnd& dialog) {
    std::vector<std::string> texts;
    QWidget* window = dialog.GetSafeHwnd();
    if (window == nullptr) {
        throw std::runtime_error("no dialog");
    }
    for (auto* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        texts.push_back(label->text().toStdString());
    }
    return texts;
}

// Whether an edit shows its text without taking typing.
inline bool ReadOnly(CWnd& dialog, int nID) {
    return Control<QLineEdit>(dialog, nID).isReadOnly();
}

// Whether the Tab key stops at the control.
inline bool TabStop(CWnd& dialog, int nID) {
    return (Control(dialog, nID).focusPolicy() & Qt::TabFocus) != 0;
}

// Whether the control has the dialog's keyboard focus.
inline bool HasFocus(CWnd& dialog, int nID) {
    QWidget& control = Control(dialog, nID);
    return control.window()->focusWidget() == &control;
}

// The items of a combo box or the rows of a list, top to bottom, as they read
// on the screen (a combo box that shows its items by other names gives those).
inline std::vector<std::string> Items(CWnd& dialog, int nID) {
    std::vector<std::string> items;
    QWidget& control = Control(dialog, nID);
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        auto* names = qobject_cast<QStyledItemDelegate*>(combo->view()->itemDelegate());
        for (int i = 0; i < combo->count(); ++i) {
            items.push_back((names != nullptr ? names->displayText(combo->itemText(i), QLocale())
                                              : combo->itemText(i))
                                .toStdString());
        }
    } else if (auto* list = qobject_cast<QListWidget*>(&control)) {
        for (int i = 0; i < list->count(); ++i) {
            items.push_back(list->item(i)->text().toStdString());
        }
    } else {
        throw std::runtime_error("control " + std::to_string(nID) + " has no items");
    }
    return items;
}

// The index of the chosen item of a combo box or the current row of a list; -1 for none.
inline int Selected(CWnd& dialog, int nID) {
    QWidget& control = Control(dialog, nID);
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        return combo->currentIndex();
    }
    if (auto* list = qobject_cast<QListWidget*>(&control)) {
        return list->currentRow();
    }
    throw std::runtime_error("control " + std::to_string(nID) + " has no items");
}

// Where a row of a list lies, in the list's own pixels.
inline CRect RowRect(CWnd& dialog, int nID, int nRow) {
    auto& list = Control<QListWidget>(dialog, nID);
    list.doItemsLayout(); // laid out at once, not when the event loop next runs
    const QRect r = list.visualItemRect(list.item(nRow));
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// A user's double-click on a row of a list: a click, then the second press of
// a double-click.
inline void DoubleClickRow(CWnd& dialog, int nID, int nRow) {
    auto& list = Control<QListWidget>(dialog, nID);
    QListWidgetItem* item = list.item(nRow);
    if (item == nullptr) {
        throw std::runtime_error("no row " + std::to_string(nRow));
    }
    list.doItemsLayout();
    list.scrollToItem(item);
    const QPoint where = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, where);
}

// Runs the interface thread's events until the condition holds or the time is
// up; whether it held.
inline bool WaitFor(const std::function<bool()>& condition, int nMilliseconds) {
    return QTest::qWaitFor(condition, nMilliseconds);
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
