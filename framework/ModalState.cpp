#include "framework/ModalState.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// A closed dialog leaves no event behind to wake the queue: it is looked at
// this often while work waits, and at once when a command or step ends.
constexpr int kCheckIntervalMs = 100;

int g_scopes = 0;
bool g_running = false;

std::deque<std::function<void()>>& Waiting() {
    static std::deque<std::function<void()>> waiting;
    return waiting;
}

void RunWaiting();

// The timer belongs to the application, so that it goes with it.
QTimer* CheckTimer() {
    static QPointer<QTimer> timer;
    QCoreApplication* app = QCoreApplication::instance();
    if (timer.isNull() && app != nullptr) {
        timer = new QTimer(app);
        timer->setInterval(kCheckIntervalMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] { RunWaiting(); });
    }
    return timer;
}

void CheckSoon() {
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr) {
        QTimer::singleShot(0, app, [] { RunWaiting(); });
    }
}

void RunWaiting() {
    if (g_running) {
        return;
    }
    g_running = true;
    while (!Waiting().empty() && !CModalState::IsActive()) {
        std::function<void()> fn = std::move(Waiting().front());
        Waiting().pop_front();
        fn();
    }
    g_running = false;
    if (QTimer* timer = CheckTimer()) {
        if (Waiting().empty()) {
            timer->stop();
        } else if (!timer->isActive()) {
            timer->start();
        }
    }
}

} // namespace

bool CModalState::IsActive() {
    return g_scopes > 0 || QApplication::activeModalWidget() != nullptr;
}

void CModalState::RunWhenInactive(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [fn = std::move(fn)]() mutable { RunWhenInactive(std::move(fn)); },
            Qt::QueuedConnection);
        return;
    }
    Waiting().push_back(std::move(fn));
    if (!IsActive() && !g_running) {
        RunWaiting();
        return;
    }
    if (QTimer* timer = CheckTimer(); timer != nullptr && !timer->isActive()) {
        timer->start();
    }
}

void CModalState::ForgetWaitingWork() {
    Waiting().clear();
}

bool CModalState::HasWaitingWork() {
    return !Waiting().empty();
}

CModalState::Scope::Scope() {
    ++g_scopes;
}

CModalState::Scope::~Scope() {
    if (--g_scopes == 0 && !Waiting().empty()) {
        CheckSoon();
    }
}
