/*
 * Gives the modal state its Qt half: it looks for an open modal widget, moves work from other
 * threads onto the application's event loop, and wakes the queue by a repeating timer or a single
 * zero-delay shot. Both wake-ups call RunWaiting, which tests the state again, so one that comes
 * too early leaves the queue as it is.
 */
#include "framework/ModalState.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// How often the queue is looked at while work waits.
constexpr int kCheckIntervalMs = 100;

} // namespace

bool CModalState::HasModalWindow() {
    return QApplication::activeModalWidget() != nullptr;
}

bool CModalState::HandToInterfaceThread(std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return false;
    }
    // On this path fn is moved out, so the caller must drop it once true comes back.
    QMetaObject::invokeMethod(
        app, [fn = std::move(fn)]() mutable { RunWhenInactive(std::move(fn)); },
        Qt::QueuedConnection);
    return true;
}

// The timer belongs to the application, so that it goes with it.
void CModalState::KeepChecking(bool on) {
    static QPointer<QTimer> timer;
    QCoreApplication* app = QCoreApplication::instance();
    // The QPointer turns null when the application deletes its timer, so a later application
    // object gets a new one.
    if (timer.isNull() && app != nullptr) {
        timer = new QTimer(app);
        timer->setInterval(kCheckIntervalMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] { RunWaiting(); });
    }
    if (timer.isNull()) {
        return;
    }
    if (!on) {
        timer->stop();
    } else if (!timer->isActive()) {
        timer->start();
    }
}

void CModalState::RunWaitingSoon() {
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr) {
        QTimer::singleShot(0, app, [] { RunWaiting(); });
    }
}
