#include "framework/BackgroundStep.h"

#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kDefaultWaitingNoticeDelay{3000};
std::chrono::milliseconds g_waitingNoticeDelay = kDefaultWaitingNoticeDelay;

// What the interface thread knows of the step it awaits.
struct StepState {
    CBackgroundStep::StopFunction stop;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    bool stopRequested = false;
    std::chrono::steady_clock::time_point stopRequestedAt;
    bool noticeShown = false;
    std::string textBeforeNotice;
};

StepState* g_current = nullptr;

CFrameWnd* MainFrame() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
}

void ShowWaitingNotice(StepState& state) {
    if (state.done.load(std::memory_order_acquire) || state.noticeShown) {
        return;
    }
    if (CFrameWnd* frame = MainFrame()) {
        state.textBeforeNotice = frame->GetMessageText();
        frame->SetMessageText(CBackgroundStep::WaitingForDiskText());
        state.noticeShown = true;
    }
}

// The step's end puts back what the notice replaced, unless something else was shown since.
void TakeWaitingNoticeAway(StepState& state) {
    CFrameWnd* frame = MainFrame();
    if (state.noticeShown && frame != nullptr &&
        frame->GetMessageText() == CBackgroundStep::WaitingForDiskText()) {
        frame->SetMessageText(state.textBeforeNotice);
    }
}

} // namespace

bool CBackgroundStep::IsRunning() {
    return g_current != nullptr;
}

bool CBackgroundStep::RequestStop() {
    if (g_current == nullptr || !g_current->stop) {
        return false;
    }
    if (!g_current->stopRequested) {
        g_current->stopRequested = true;
        g_current->stopRequestedAt = std::chrono::steady_clock::now();
        g_current->stop();
    }
    return true;
}

const std::string& CBackgroundStep::WaitingForDiskText() {
    static const std::string text =
        "Stopping: waiting for the disk to answer. Put the disk back in, or wait until the "
        "system gives up on it.";
    return text;
}

void CBackgroundStep::SetWaitingNoticeDelay(std::chrono::milliseconds delay) {
    g_waitingNoticeDelay = delay;
}

void CBackgroundStep::RunOnWorker(const std::function<void()>& work, StopFunction stop) {
    if (AfxGetApp() == nullptr) {
        work();
        return;
    }
    if (!CInterfaceThread::IsCurrent()) {
        throw std::logic_error("a background step is awaited on the interface thread only");
    }
    if (g_current != nullptr) {
        throw std::logic_error("a background step was started inside another one");
    }
    CInterfaceThread::Prepare(); // for the boxes the work raises
    StepState state;
    state.stop = std::move(stop);
    {
        struct Current {
            explicit Current(StepState& s) { g_current = &s; }
            ~Current() { g_current = nullptr; }
        } current(state);
        const CModalState::Scope modal;
        HWND wake = win32::InterfaceWindow();
        std::thread worker([&work, &state, wake] {
            try {
                work();
            } catch (...) {
                state.error = std::current_exception();
            }
            state.done.store(true, std::memory_order_release);
            // Wakes the loop below; the message itself does nothing.
            PostMessageW(wake, WM_NULL, 0, 0);
        });
        win32::PumpUntil([&state] {
            if (state.done.load(std::memory_order_acquire)) {
                return true;
            }
            if (state.stopRequested &&
                std::chrono::steady_clock::now() - state.stopRequestedAt >= g_waitingNoticeDelay) {
                ShowWaitingNotice(state);
            }
            return false;
        });
        worker.join();
        TakeWaitingNoticeAway(state);
    }
    // The idle pass held back during the step brings the menu and toolbar up to date.
    if (CWinApp* app = AfxGetApp()) {
        app->ScheduleIdle();
    }
    if (state.error) {
        std::rethrow_exception(state.error);
    }
}
