#pragma once

// For tests: the main frame as its user sees it — whether a command's menu
// item and toolbar buttons are enabled, the position the progress bar shows —
// and time passing on the interface thread, its events handled. Both halves
// give the same functions. Include only in test programs.
#ifdef _WIN32
#include "framework/win32/FrameTestDriver.h"
#else

// The Qt half, with QtTest (the test programs link Qt6::Test).

#include "framework/FrameWnd.h"
#include "framework/ListCtrl.h"
#include "framework/ProgressCtrl.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QProgressBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace frame_test {

// Whether every menu item and toolbar button that sends the command is
// enabled; false when the frame has none.
inline bool CommandEnabled(CFrameWnd& frame, unsigned nID) {
    const std::vector<QAction*> actions = frame.GetCommandActions(nID);
    for (QAction* action : actions) {
        if (!action->isEnabled()) {
            return false;
        }
    }
    return !actions.empty();
}

namespace detail {
inline QProgressBar& BarWidget(CProgressCtrl& bar) {
    auto* widget = qobject_cast<QProgressBar*>(bar.GetSafeHwnd());
    if (widget == nullptr) {
        throw std::runtime_error("the progress bar has no control");
    }
    return *widget;
}
} // namespace detail

// The position the bar's control shows.
inline int ShownPosition(CProgressCtrl& bar) {
    return detail::BarWidget(bar).value();
}

// Calls hook with each new position the bar's control shows, for as long as
// the control lives.
inline void WatchPosition(CProgressCtrl& bar, std::function<void(int)> hook) {
    QProgressBar& widget = detail::BarWidget(bar);
    QObject::connect(&widget, &QProgressBar::valueChanged, &widget, std::move(hook));
}

// Calls hook after each row the list's control takes in, for as long as the
// control lives.
inline void WatchRowsInserted(CListCtrl& list, std::function<void()> hook) {
    auto* view = qobject_cast<QAbstractItemView*>(list.GetSafeHwnd());
    if (view == nullptr || view->model() == nullptr) {
        throw std::runtime_error("the list has no control");
    }
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view,
                     [hook = std::move(hook)] { hook(); });
}

// Whether the control is shown in its window, whether or not that window is
// on the screen yet (a dialog's controls, while it is being set up).
inline bool ControlShown(CWnd& parent, int nID) {
    CWnd* control = parent.GetDlgItem(nID);
    if (control == nullptr || control->GetSafeHwnd() == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID));
    }
    return !control->GetSafeHwnd()->isHidden();
}

// Whether the command's toolbar button is enabled; throws when it has none.
inline bool ToolButtonEnabled(CFrameWnd& frame, unsigned nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (auto* bar = qobject_cast<QToolBar*>(action->parent())) {
            if (QWidget* button = bar->widgetForAction(action)) {
                return button->isEnabled();
            }
        }
    }
    throw std::runtime_error("no toolbar button " + std::to_string(nID));
}

// The text the list's cell shows in the room its column gives (shortened in
// the middle or whole), as the list's view draws it; throws
// std::runtime_error when the list has no view.
inline std::string ShownText(CListCtrl& list, int nRow, int nCol) {
    QTreeWidget* tree = list.GetTree();
    if (tree == nullptr) {
        throw std::runtime_error("the list has no view");
    }
    const QFontMetrics metrics(tree->font());
    const int room =
        tree->columnWidth(nCol) - 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 8;
    return metrics
        .elidedText(QString::fromStdString(list.GetItemText(nRow, nCol)), tree->textElideMode(),
                    room)
        .toStdString();
}

// Clicks the list's row with the left button, twice as a double-click when
// asked.
inline void ClickRow(CListCtrl& list, int nRow, bool bDouble) {
    auto* view = qobject_cast<QAbstractItemView*>(list.GetSafeHwnd());
    if (view == nullptr || view->model() == nullptr) {
        throw std::runtime_error("the list has no control");
    }
    const QPoint where = view->visualRect(view->model()->index(nRow, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
    if (bDouble) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
    }
}

// The user's ways to give the frame a command and to close it.
// Chooses the command's item on the menu.
inline void ChooseMenuItem(CFrameWnd& frame, unsigned nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
            action->trigger();
            return;
        }
    }
    throw std::runtime_error("no menu item " + std::to_string(nID));
}

// Clicks the command's toolbar button.
inline void ClickToolButton(CFrameWnd& frame, unsigned nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (auto* bar = qobject_cast<QToolBar*>(action->parent())) {
            if (QWidget* button = bar->widgetForAction(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    }
    throw std::runtime_error("no toolbar button " + std::to_string(nID));
}

// Presses Ctrl and the letter (an upper-case one) on the frame, and lets the
// press arrive.
inline void PressControlKey(CFrameWnd& frame, char letter) {
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    QTest::keyClick(frame.GetSafeHwnd(), static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')),
                    Qt::ControlModifier);
    QCoreApplication::processEvents();
}

// Clicks the frame's close box.
inline void ClickCloseBox(CFrameWnd& frame) {
    frame.GetSafeHwnd()->close();
}

// Hears of the frame's paints (its own and its children's) and of the frame
// leaving the screen, for as long as the watch lives.
class FrameWatch {
public:
    FrameWatch(CFrameWnd& frame, std::function<void()> onPaint, std::function<void()> onHide)
        : m_filter(std::make_unique<Filter>(frame.GetSafeHwnd(), std::move(onPaint),
                                            std::move(onHide))) {
        QApplication::instance()->installEventFilter(m_filter.get());
    }
    ~FrameWatch() { QApplication::instance()->removeEventFilter(m_filter.get()); }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

private:
    class Filter : public QObject {
    public:
        Filter(QWidget* window, std::function<void()> onPaint, std::function<void()> onHide)
            : m_window(window), m_onPaint(std::move(onPaint)), m_onHide(std::move(onHide)) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr || widget->window() != m_window) {
                return false;
            }
            if (event->type() == QEvent::Paint) {
                m_onPaint();
            }
            if (event->type() == QEvent::Hide && widget == m_window) {
                m_onHide();
            }
            return false;
        }

    private:
        QWidget* m_window;
        std::function<void()> m_onPaint;
        std::function<void()> m_onHide;
    };
    std::unique_ptr<Filter> m_filter;
};

// Handles the interface thread's events until condition holds or the time has
// passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}

// Handles the interface thread's events for the time given.
inline void Wait(int milliseconds) {
    QTest::qWait(milliseconds);
}

// The menu bar as it reads: each menu's title with its items' texts, "-" for
// a separator.
using MenuTexts = std::vector<std::pair<std::string, std::vector<std::string>>>;
inline MenuTexts MenuBarTexts(CFrameWnd& frame) {
    MenuTexts texts;
    for (QAction* top : frame.GetMenuBar()->actions()) {
        std::vector<std::string> items;
        for (QAction* action : top->menu()->actions()) {
            items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        texts.emplace_back(top->text().toStdString(), items);
    }
    return texts;
}

namespace detail {
inline QAction& MenuAction(CFrameWnd& frame, unsigned nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
            return *action;
        }
    }
    throw std::runtime_error("no menu item " + std::to_string(nID));
}
inline QWidget& ToolButtonWidget(CFrameWnd& frame, unsigned nID) {
    for (QAction* action : frame.GetCommandActions(nID)) {
        if (auto* bar = qobject_cast<QToolBar*>(action->parent())) {
            if (QWidget* button = bar->widgetForAction(action)) {
                return *button;
            }
        }
    }
    throw std::runtime_error("no toolbar button " + std::to_string(nID));
}
} // namespace detail

// Whether the command's menu item shows its check mark.
inline bool MenuItemChecked(CFrameWnd& frame, unsigned nID) {
    return detail::MenuAction(frame, nID).isChecked();
}

// Opens the menu at the index from the menu bar, as the user opens it.
inline void OpenMenu(CFrameWnd& frame, int nIndex) {
    QMenuBar* bar = frame.GetMenuBar();
    bar->setActiveAction(bar->actions().at(nIndex));
}

// Highlights the command's item in the open menu.
inline void HighlightMenuItem(CFrameWnd& frame, unsigned nID) {
    QAction& item = detail::MenuAction(frame, nID);
    qobject_cast<QMenu*>(item.parent())->setActiveAction(&item);
}

// Closes the open menu without choosing an item.
inline void CloseMenu(CFrameWnd& frame) {
    for (QAction* top : frame.GetMenuBar()->actions()) {
        if (top->menu()->isVisible()) {
            top->menu()->hide();
        }
    }
}

// The tooltip the command's toolbar button shows.
inline std::string ToolButtonTip(CFrameWnd& frame, unsigned nID) {
    return detail::ToolButtonWidget(frame, nID).toolTip().toStdString();
}

// The mouse comes onto the command's toolbar button, or leaves it.
inline void PointAtToolButton(CFrameWnd& frame, unsigned nID) {
    QWidget& button = detail::ToolButtonWidget(frame, nID);
    QTest::mouseMove(&button);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
}
inline void LeaveToolButton(CFrameWnd& frame, unsigned nID) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&detail::ToolButtonWidget(frame, nID), &leave);
}

// Presses a key with its modifiers on the frame, written as a menu writes it:
// "Ctrl+F12", "Shift+Del", "Alt+Backspace", "F6".
inline void PressKey(CFrameWnd& frame, const std::string& keys) {
    const QKeySequence sequence(QString::fromStdString(keys));
    if (sequence.isEmpty()) {
        throw std::runtime_error("no key " + keys);
    }
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    QTest::keyClick(frame.GetSafeHwnd(), sequence[0].key(), sequence[0].keyboardModifiers());
}

// Lets go of the request to end the program that closing the main window
// made, so that a test program's next cases still run their loops. No event
// loop runs in the Qt half's tests: nothing to let go of.
inline void ForgetQuitRequest() {}

// Runs the interface thread's loop as the application runs it, its idle pass
// included, until condition holds or the time has passed; whether it holds.
inline bool RunLoopUntil(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}

// Handles the events waiting on the interface thread and the idle pass they
// ask for, as the application's loop does once.
inline void RunLoopOnce() {
    QCoreApplication::processEvents();
}

// What a menu's items and the toolbar's buttons look like: each one's name
// (an item's text, a button's "button" and its command's text or number) and
// whether it shows enabled.
struct ShownItem {
    std::string name;
    bool enabled = false;
};

// The items of the menu at the index from the menu bar, separators left out.
inline std::vector<ShownItem> MenuItemsShown(CFrameWnd& frame, int nIndex) {
    std::vector<ShownItem> items;
    for (QAction* action : frame.GetMenuBar()->actions().at(nIndex)->menu()->actions()) {
        if (!action->isSeparator()) {
            items.push_back({action->text().toStdString(), action->isEnabled()});
        }
    }
    return items;
}

// The toolbar's buttons, separators left out.
inline std::vector<ShownItem> ToolButtonsShown(CFrameWnd& frame) {
    std::vector<ShownItem> buttons;
    for (QToolBar* bar : frame.GetSafeHwnd()->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            QWidget* button = bar->widgetForAction(action);
            buttons.push_back({"button " + action->text().toStdString(),
                               button != nullptr ? button->isEnabled() : action->isEnabled()});
        }
    }
    return buttons;
}

} // namespace frame_test
#endif
