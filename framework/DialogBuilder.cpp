/*
 * Turns a dialog template into live Qt widgets under a QDialog. BuildDialogWindow makes one widget
 * per template item, tags it with its id and group index, then corrects and applies its rectangle.
 * The group index is kept as a property on the widget; the radio buttons read it back when a click
 * or arrow key has to find the others of their group. Labels are linked to their controls in a
 * last pass, because that needs the focus policies of the controls that follow. The dialog, as Qt
 * parent, owns the widgets.
 */
#include "framework/DialogBuilder.h"

#include "framework/ControlDefs.h"
#include "framework/DialogUnits.h"
#include "framework/EditValidator.h"
#include "framework/FullHeightItemDelegate.h"
#include "framework/ResourceTable.h"
#include "framework/Wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

namespace {

// Holds the template index of the item that starts the widget's group: BuildDialogWindow writes
// it, DialogGroupOf reads it.
constexpr const char* kGroupProperty = "vesk_group";
constexpr int kIconPixels = 32;

// An automatic check box: a click moves between checked and unchecked, also
// out of the indeterminate state that only the program can set.
class CAutoCheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click. Any state but checked becomes checked, so an indeterminate box
    // goes to checked first and to unchecked on the following click.
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

// An automatic radio button: a click checks it and clears the other radio
// buttons of its group. Setting the check from the program touches no other
// button. An arrow key moves to the group's next (Down, Right) or previous
// (Up, Left) radio button that is shown and enabled, round from the last to
// the first, and chooses it as a click does, click handler included.
class CAutoRadioButtonWidget : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        int direction = 0;
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            direction = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            direction = -1;
            break;
        default:
            QRadioButton::keyPressEvent(event);
            return;
        }
        // With Ctrl, Alt or Meta held the arrow is not a move within the group and takes Qt's
        // normal path. Shift does not prevent the move.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        if (CAutoRadioButtonWidget* next = Neighbour(direction); next != nullptr) {
            // Focus moves before the click, so the click handler already finds it on the new
            // button. click() then runs nextCheckState, which clears the rest of the group.
            next->setFocus(Qt::TabFocusReason);
            next->click();
        }
        // The arrow counts as handled even when there is no neighbour, so it does not travel on to
        // the parent.
        event->accept();
    }

    // Does the group's clearing by hand, since CreateControl turns Qt's own exclusivity off. The
    // others are cleared first, so two buttons of a group are not checked at once during a click.
    // Clicking a checked button leaves it checked.
    void nextCheckState() override {
        const int group = DialogGroupOf(*this);
        if (parentWidget() != nullptr) {
            for (auto* other : parentWidget()->findChildren<CAutoRadioButtonWidget*>(
                     Qt::FindDirectChildrenOnly)) {
                if (other != this && DialogGroupOf(*other) == group) {
                    other->setChecked(false);
                }
            }
        }
        setChecked(true);
    }

private:
    // The radio buttons of this group in template order, which is the order
    // of the dialog's children.
    CAutoRadioButtonWidget* Neighbour(int direction) {
        if (parentWidget() == nullptr) {
            return nullptr;
        }
        const int group = DialogGroupOf(*this);
        std::vector<CAutoRadioButtonWidget*> buttons;
        for (auto* button :
             parentWidget()->findChildren<CAutoRadioButtonWidget*>(Qt::FindDirectChildrenOnly)) {
            // This button stays in the list even if it is disabled or hidden, because its position
            // is the starting point. isHidden asks about an explicit hide, so it also works before
            // the dialog is shown.
            if (DialogGroupOf(*button) == group &&
                (button == this || (button->isEnabled() && !button->isHidden()))) {
                buttons.push_back(button);
            }
        }
        const auto count = static_cast<int>(buttons.size());
        const auto at =
            static_cast<int>(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
        if (count < 2 || at == count) {
            return nullptr;
        }
        // Adding count keeps the remainder from going negative: with three buttons, Up from the
        // first gives (0 - 1 + 3) % 3 = 2, the last.
        return buttons[static_cast<std::size_t>((at + direction + count) % count)];
    }
};

// A check box or radio button is never shorter than its indicator or its
// text, which would cut them; it grows about its middle, where it is drawn.
void MakeRoomForIndicator(const QAbstractButton& button, QRect& rect) {
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    const int indicator = button.style()->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, &button);
    const int needed = std::max(indicator, button.fontMetrics().height());
    if (rect.height() < needed) {
        const int grow = needed - rect.height();
        // For a height of 10 with 15 needed, grow is 5: the top rises by 2 and the bottom drops by
        // 3. setTop leaves the bottom edge in place and so changes the height, which is why the
        // height is set after it.
        rect.setTop(rect.top() - grow / 2);
        rect.setHeight(needed);
    }
}

// Makes the widget with its text and kind-specific style only; id, group, focus, geometry and the
// hidden and disabled states are left to BuildDialogWindow.
QWidget* CreateControl(const DialogItem& item, QDialog& dialog) {
    const QString text = QString::fromStdString(item.text);
    switch (item.kind) {
    case DialogItemKind::StaticText: {
        auto* label = new QLabel(&dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment((item.style & ItemStyle::RightAlign ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignTop);
        label->setText(text);
        return label;
    }
    case DialogItemKind::Edit: {
        auto* edit = new QLineEdit(&dialog);
        edit->setFrame((item.style & ItemStyle::Border) != 0);
        edit->setReadOnly((item.style & ItemStyle::ReadOnly) != 0);
        if (item.style & ItemStyle::RightAlign) {
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        new CEditValidator((item.style & ItemStyle::Digits) != 0, edit);
        if (item.style & ItemStyle::ReadOnly) {
            // A read-only field sits on the dialog's own background, like a label.
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            edit->setPalette(palette);
        }
        edit->setText(text);
        return edit;
    }
    case DialogItemKind::PushButton:
    case DialogItemKind::DefPushButton: {
        auto* button = new QPushButton(text, &dialog);
        // An auto-default button takes Enter while it has the focus; otherwise Enter goes to the
        // button marked as default.
        button->setAutoDefault(true);
        button->setDefault(item.kind == DialogItemKind::DefPushButton);
        return button;
    }
    case DialogItemKind::AutoRadioButton: {
        auto* radio = new CAutoRadioButtonWidget(text, &dialog);
        // Qt's automatic exclusivity would join all radio buttons of the dialog, whatever their
        // group, and would refuse the setChecked(false) that nextCheckState relies on.
        radio->setAutoExclusive(false);
        return radio;
    }
    case DialogItemKind::AutoCheckBox:
        return new CAutoCheckBoxWidget(text, &dialog);
    case DialogItemKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case DialogItemKind::DropDownList: {
        auto* combo = new QComboBox(&dialog);
        combo->setEditable(false);
        // The sort flag is only recorded here; nothing is sorted while the list is empty.
        combo->setProperty(kSortedListProperty, (item.style & ItemStyle::Sorted) != 0);
        return combo;
    }
    case DialogItemKind::ListBox: {
        auto* list = new QListWidget(&dialog);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFrameShape((item.style & ItemStyle::Border) ? QFrame::StyledPanel
                                                             : QFrame::NoFrame);
        list->setProperty(kSortedListProperty, (item.style & ItemStyle::Sorted) != 0);
        list->setItemDelegate(new CFullHeightItemDelegate(list));
        return list;
    }
    case DialogItemKind::Icon: {
        auto* label = new QLabel(&dialog);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QIcon icon = CResourceTable::Get().LoadIcon(static_cast<UINT>(item.iconId));
        // An icon that cannot be loaded leaves an empty label, so the control still exists under
        // its id.
        if (!icon.isNull()) {
            label->setPixmap(icon.pixmap(kIconPixels, kIconPixels));
        }
        return label;
    }
    }
    // A kind outside the switch still gets a plain widget, which keeps the control list in step
    // with the template's items.
    return new QWidget(&dialog);
}

Qt::FocusPolicy FocusPolicyOf(const DialogItem& item) {
    switch (item.kind) {
    case DialogItemKind::StaticText:
    case DialogItemKind::GroupBox:
    case DialogItemKind::Icon:
        return Qt::NoFocus;
    default:
        // Without TabStop a control can still be focused by mouse, and so can still be the target
        // of a label's mnemonic.
        return (item.style & ItemStyle::TabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

// A label's '&' letter moves the focus to the next control that takes it.
void LinkMnemonicLabels(const DialogTemplate& dialogTemplate,
                        const std::vector<QWidget*>& controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogItem& item = dialogTemplate.items[i];
        if (item.kind != DialogItemKind::StaticText || (item.style & ItemStyle::NoPrefix) ||
            item.text.find('&') == std::string::npos) {
            continue;
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // Group boxes, icons and other labels are passed over: for a label, a group box and an
            // edit in that order, the edit becomes the buddy.
            if (controls[j]->focusPolicy() != Qt::NoFocus) {
                static_cast<QLabel*>(controls[i])->setBuddy(controls[j]);
                break;
            }
        }
    }
}

} // namespace

int DialogGroupOf(const QWidget& control) {
    const QVariant value = control.property(kGroupProperty);
    // A widget without the property gives -1, which no template index can equal.
    return value.isValid() ? value.toInt() : -1;
}

std::vector<QWidget*> BuildDialogWindow(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    // The font comes first: the dialog units are measured from it, and the controls inherit it for
    // their own size hints and text metrics.
    dialog.setFont(DialogFont(dialogTemplate.fontName, dialogTemplate.fontPointSize));
    dialog.setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    const CDialogUnits units(dialog.font());
    dialog.setFixedSize(units.ToPixelsX(dialogTemplate.cx), units.ToPixelsY(dialogTemplate.cy));

    std::vector<QWidget*> controls;
    int group = 0;
    for (std::size_t i = 0; i < dialogTemplate.items.size(); ++i) {
        const DialogItem& item = dialogTemplate.items[i];
        // Items before the first Group flag share group 0. With the flag on items 2 and 5, items 2
        // to 4 get group 2 and those from 5 on get group 5.
        if (item.style & ItemStyle::Group) {
            group = static_cast<int>(i);
        }
        QWidget* control = CreateControl(item, dialog);
        CWnd::SetDlgCtrlID(control, item.id);
        control->setProperty(kGroupProperty, group);
        control->setFocusPolicy(FocusPolicyOf(item));
        QRect rect = units.ToPixels(item.x, item.y, item.cx, item.cy);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // The height in the template includes the dropped list.
            const int fieldHeight = combo->sizeHint().height();
            const int lineHeight = combo->fontMetrics().height();
            // What remains below the field is counted in text lines: 100 pixels with a field of 22
            // and lines of 15 give 78 / 15 = 5 rows. A template height too small for a list still
            // gives one row.
            combo->setMaxVisibleItems(std::max(1, (rect.height() - fieldHeight) / lineHeight));
            rect.setHeight(fieldHeight);
        }
        if (auto* label = qobject_cast<QLabel*>(control);
            label != nullptr && item.kind == DialogItemKind::StaticText &&
            rect.height() < 2 * label->fontMetrics().height()) {
            // A one-line text whose face runs wider than the template's own keeps
            // all its words on its line instead of wrapping them out of sight.
            label->setWordWrap(false);
            rect.setWidth(std::max(rect.width(), label->sizeHint().width()));
        }
        if (item.kind == DialogItemKind::AutoCheckBox ||
            item.kind == DialogItemKind::AutoRadioButton) {
            MakeRoomForIndicator(*static_cast<QAbstractButton*>(control), rect);
        }
        control->setGeometry(rect);
        if (item.style & ItemStyle::Hidden) {
            // An explicit hide lasts when the dialog itself is shown later.
            control->hide();
        }
        if (item.style & ItemStyle::Disabled) {
            control->setEnabled(false);
        }
        controls.push_back(control);
    }
    LinkMnemonicLabels(dialogTemplate, controls);
    return controls;
}
