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
#include <QObject>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include <functional>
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

// Handles the interface thread's events until condition holds or the time has
// passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}

// Handles the interface thread's events for the time given.
inline void Wait(int milliseconds) {
    QTest::qWait(milliseconds);
}

} // namespace frame_test
#endif
