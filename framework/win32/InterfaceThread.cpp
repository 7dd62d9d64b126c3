#include "framework/InterfaceThread.h"

#include "framework/win32/Win32.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// One call handed over, and what the calling thread waits on.
struct Handoff {
    const std::function<void()>* fn = nullptr;
    bool ran = false;
    bool finished = false;
    std::exception_ptr error;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::deque<std::shared_ptr<Handoff>> g_waiting;
// The interface thread: the one that prepared; 0 before that.
std::atomic<DWORD> g_interfaceThread{0};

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

} // namespace

bool CInterfaceThread::IsCurrent() {
    const DWORD thread = g_interfaceThread.load();
    return thread == 0 || thread == GetCurrentThreadId();
}

void CInterfaceThread::Prepare() {
    if (g_interfaceThread.load() == 0) {
        g_interfaceThread.store(GetCurrentThreadId());
    }
    if (IsCurrent()) {
        win32::InterfaceWindow();
    }
}

void CInterfaceThread::Call(const std::function<void()>& fn) {
    if (IsCurrent()) {
        fn();
        return;
    }
    auto handoff = std::make_shared<Handoff>();
    handoff->fn = &fn;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_waiting.push_back(handoff);
    }
    win32::PostToInterface([] { RunWaitingCalls(); });
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [&handoff] { return handoff->finished; });
    if (!handoff->ran) {
        throw std::runtime_error("the interface thread ended before it could show this");
    }
    if (handoff->error) {
        std::rethrow_exception(handoff->error);
    }
}
