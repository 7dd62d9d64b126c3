/*
 * Runs a step's work on a worker thread and keeps the interface thread's view of it. The worker
 * stores any exception, marks the step done and then wakes the waiting loop. Meanwhile the
 * interface thread may request a stop and, after a delay shared by all steps, put a notice in the
 * main frame's message text.
 */
#include "framework/StepState.h"

#include "framework/FrameWnd.h"
#include "framework/WinApp.h"

namespace {

constexpr std::chrono::milliseconds kDefaultWaitingNoticeDelay{3000};

std::chrono::milliseconds g_waitingNoticeDelay = kDefaultWaitingNoticeDelay;

CFrameWnd* MainFrame() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
}

} // namespace

std::thread CStepState::StartWorker(const std::function<void()>& work, std::function<void()> wake) {
    // The thread holds this object and work by reference, so both must outlive it; wake is moved
    // in.
    return std::thread([this, &work, wake = std::move(wake)] {
        try {
            work();
        } catch (...) {
            m_error = std::current_exception();
        }
        // The release store pairs with the acquire load in IsDone: whoever sees true there also
        // sees m_error. It precedes wake so that the woken loop finds the step done.
        m_done.store(true, std::memory_order_release);
        wake();
    });
}

void CStepState::RequestStop() {
    if (m_bStopRequested) {
        return;
    }
    // Set before the calls below, so a nested request returns early. An empty m_stop would throw
    // when called, hence CanStop first.
    m_bStopRequested = true;
    m_stopRequestedAt = std::chrono::steady_clock::now();
    m_stop();
    if (onStopRequested) {
        onStopRequested();
    }
}

bool CStepState::IsNoticeDue() const {
    return m_bStopRequested &&
           std::chrono::steady_clock::now() - m_stopRequestedAt >= g_waitingNoticeDelay;
}

void CStepState::ShowWaitingNotice() {
    // Showing it twice would save the notice itself as the text to put back.
    if (IsDone() || m_bNoticeShown) {
        return;
    }
    if (CFrameWnd* frame = MainFrame()) {
        m_textBeforeNotice = frame->GetMessageText();
        frame->SetMessageText(CBackgroundStep::WaitingForDiskText());
        m_bNoticeShown = true;
    }
}

void CStepState::TakeWaitingNoticeAway() {
    CFrameWnd* frame = MainFrame();
    if (m_bNoticeShown && frame != nullptr &&
        frame->GetMessageText() == CBackgroundStep::WaitingForDiskText()) {
        frame->SetMessageText(m_textBeforeNotice);
    }
}

std::chrono::milliseconds CStepState::NoticeDelay() {
    return g_waitingNoticeDelay;
}

void CStepState::SetNoticeDelay(std::chrono::milliseconds delay) {
    g_waitingNoticeDelay = delay;
}
