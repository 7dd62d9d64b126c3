/*
 * Carries calls from other threads to the interface thread through one queue guarded by g_mutex.
 * HandOver queues a Handoff, wakes the interface thread and sleeps on g_changed; RunWaiting or
 * GiveUpWaiting marks the handoff finished and wakes the sleepers.
 */
#include "framework/CallQueue.h"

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

} // namespace

void CCallQueue::HandOver(const std::function<void()>& fn, const std::function<void()>& wake) {
    auto handoff = std::make_shared<Handoff>();
    // Only the address is kept, which relies on the caller staying in the wait below until the
    // handoff is finished.
    handoff->fn = &fn;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_waiting.push_back(handoff);
    }
    // Called with the mutex released, because RunWaiting takes it too.
    wake();
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [&handoff] { return handoff->finished; });
    if (!handoff->ran) {
        throw std::runtime_error("the interface thread ended before it could show this");
    }
    if (handoff->error) {
        std::rethrow_exception(handoff->error);
    }
}

void CCallQueue::RunWaiting() {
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
        // The call runs unlocked, so other threads can queue more meanwhile; the loop picks those
        // up.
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

void CCallQueue::GiveUpWaiting() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (const std::shared_ptr<Handoff>& handoff : g_waiting) {
        // Finished without ran is what makes HandOver throw.
        handoff->finished = true;
    }
    g_waiting.clear();
    g_changed.notify_all();
}
