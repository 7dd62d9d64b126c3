/*
 * Redraws the progress bar from a worker thread that waits on a condition variable between ticks,
 * until the destructor wakes and joins it.
 */
#include "cli/ProgressTicker.h"

#include "cli/Progress.h"

#include <chrono>

ProgressTicker::ProgressTicker(Progress& bar, const engine::CopyCounter& counter) : m_bar(bar) {
    m_bar.Follow(&counter);
    if (!m_bar.Enabled()) {
        return; // nothing is drawn: no thread
    }
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(1000 / kTicksPerSecond),
                                [this] { return m_ending; })) {
            m_bar.Tick();
        }
    });
}

ProgressTicker::~ProgressTicker() {
    if (m_thread.joinable()) {
        {
            // Without the lock, the flag could change between the worker's test and its wait, and
            // the wake-up would be missed for a whole tick of 250 ms.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Only after the join, when no Tick from the worker can still be using the counter.
    m_bar.Follow(nullptr);
}
