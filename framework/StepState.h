#pragma once

#include "framework/BackgroundStep.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>

// What the interface thread knows of the background step it awaits: the
// step's stop function, whether its work has returned and what it threw, and
// the status notice shown when a stopped step's work does not come back.
// Made and awaited by CBackgroundStep::RunOnWorker; the framework's halves
// wait for it in their own event loops.
class CStepState {
public:
    explicit CStepState(CBackgroundStep::StopFunction stop) : m_stop(std::move(stop)) {}
    CStepState(const CStepState&) = delete;
    CStepState& operator=(const CStepState&) = delete;

    // Starts the work on a worker thread; wake runs there once the work has
    // returned, to wake the interface thread's loop.
    std::thread StartWorker(const std::function<void()>& work, std::function<void()> wake);
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    std::exception_ptr Error() const { return m_error; }

    bool CanStop() const { return static_cast<bool>(m_stop); }
    // Calls the stop function, once; then onStopRequested.
    void RequestStop();
    std::function<void()> onStopRequested;
    // True once a stop was requested and the notice's delay has passed.
    bool IsNoticeDue() const;

    // The status notice that the program waits for the disk, and its end,
    // which puts back what it replaced unless something else was shown since.
    void ShowWaitingNotice();
    void TakeWaitingNoticeAway();

    static std::chrono::milliseconds NoticeDelay();
    static void SetNoticeDelay(std::chrono::milliseconds delay);

private:
    CBackgroundStep::StopFunction m_stop;
    std::atomic<bool> m_done{false};
    std::exception_ptr m_error;
    bool m_bStopRequested = false;
    std::chrono::steady_clock::time_point m_stopRequestedAt;
    bool m_bNoticeShown = false;
    std::string m_textBeforeNotice;
};
