#include "framework/InterfaceThread.h"

#include "framework/CallQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <stdexcept>

namespace {

// Lives on the interface thread; runs the calls handed over, in order.
class CallRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Calls still waiting when the application goes are given up.
    ~CallRunner() override { CCallQueue::GiveUpWaiting(); }

public slots:
    void RunWaitingCalls() { CCallQueue::RunWaiting(); }
};

// Made on the interface thread (the first box of a run comes from there or
// from a step the interface thread started), a child of the application.
QPointer<CallRunner>& Runner() {
    static QPointer<CallRunner> runner;
    return runner;
}

} // namespace

bool CInterfaceThread::IsCurrent() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void CInterfaceThread::Prepare() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && IsCurrent() && Runner().isNull()) {
        Runner() = new CallRunner(app);
    }
}

void CInterfaceThread::Call(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QPointer<CallRunner> runner = Runner();
    if (runner.isNull()) {
        throw std::logic_error("nothing on the interface thread takes calls from other threads");
    }
    // Named, not a functor: nothing of this call's own is handed through Qt.
    CCallQueue::HandOver(fn, [&runner] {
        QMetaObject::invokeMethod(runner, "RunWaitingCalls", Qt::QueuedConnection);
    });
}

#include "InterfaceThread.moc"
