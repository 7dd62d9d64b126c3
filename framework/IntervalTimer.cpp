/*
 * Drives the callback from a QTimer parented to the owner's widget.
 */
#include "framework/IntervalTimer.h"

#include "framework/Wnd.h"

#include <QTimer>
#include <QWidget>

#include <utility>

void CIntervalTimer::Start(CWnd& owner, int milliseconds, std::function<void()> tick) {
    Stop();
    if (owner.GetSafeHwnd() == nullptr) {
        return;
    }
    m_timer = new QTimer(owner.GetSafeHwnd());
    m_timer->setInterval(milliseconds);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(tick));
    m_timer->start();
}

void CIntervalTimer::Stop() {
    // Deleting clears the QPointer, so a repeated Stop, or one after the window's end, deletes
    // null.
    delete m_timer.data();
}
