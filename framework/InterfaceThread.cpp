#include "framework/InterfaceThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// One call handed over, and what the calling thread waits on. The handing
// over is synchronised here, in plain sight (and in sight of a thread
// checker), not inside Qt: the calling thread sees everything fn did.
struct Handoff {
    const std::function<void()>* fn = nullptr;
    bool ran = false;
    bool finished = false;
    std::exception_ptr error;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::deque<std::shared_ptr<Handoff>> g_waiting;

// Lives on the interface thread; runs the calls handed over, in order.
class CallRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Calls still waiting when the application goes are given up.
    ~CallRunner() override {
        const std::lock_guard<std::mutex> lock(g_mutex);
        for (const std::shared_ptr<Handoff>& handoff : g_waiting) {
            handoff->finished = true;
        }
        g_waiting.clear();
        g_changed.notify_all();
    }

public slots:
    void RunWaitingCalls() {
        for (;;) {
            std::shared_ptr<Handoff> handoff;
            {
                const std::lock_guard<std::mutex> lock(g_mutex);
                if (g_waiting.empty()) {
                    return;
                }
                handoff = g_waiting.front();
                g_waiting.pop_front();
            }
            std::exception_ptr error;
            try {
                (*handoff->fn)();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(g_mutex);
            handoff->error = error;
            handoff->ran = true;
            handoff->finished = true;
            g_changed.notify_all();
        }
    }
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
    auto handoff = std::make_shared<Handoff>();
    handoff->fn = &fn;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_waiting.push_back(handoff);
    }
    // Named, not a functor: nothing of this call's own is handed through Qt.
    QMetaObject::invokeMethod(runner, "RunWaitingCalls", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [&handoff] { return handoff->finished; });
    if (!handoff->ran) {
        throw std::runtime_error("the interface thread ended before it could show this");
    }
    if (handoff->error) {
        std::rethrow_exception(handoff->error);
    }
}

#include "InterfaceThread.moc"
