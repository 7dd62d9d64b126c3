#include "framework/BackgroundStep.h"

#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/WinApp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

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
    QTimer waitingNotice;
    bool noticeShown = false;
    std::string textBeforeNotice;
};

StepState* g_current = nullptr;

CFrameWnd* MainFrame() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
}

void ShowWaitingNotice(StepState& state) {
    if (state.done.load(std::memory_order_acquire)) {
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
    state.waitingNotice.stop();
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
        g_current->stop();
        g_current->waitingNotice.start(static_cast<int>(g_waitingNoticeDelay.count()));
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
    if (QCoreApplication::instance() == nullptr) {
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
    state.waitingNotice.setSingleShot(true);
    QObject::connect(&state.waitingNotice, &QTimer::timeout, &state.waitingNotice,
                     [&state] { ShowWaitingNotice(state); });
    QEventLoop loop;
    {
        struct Current {
            explicit Current(StepState& s) { g_current = &s; }
            ~Current() { g_current = nullptr; }
        } current(state);
        const CModalState::Scope modal;
        // The commands dropped meanwhile show so from the start.
        if (CFrameWnd* frame = MainFrame()) {
            frame->OnUpdateCmdUI();
        }
        std::thread worker([&work, &state, &loop] {
            try {
                work();
            } catch (...) {
                state.error = std::current_exception();
            }
            state.done.store(true, std::memory_order_release);
            // Posted to the loop object: dropped if it is gone, which it is not,
            // for the interface thread joins this thread before leaving. Named,
            // not a functor: nothing of the step's own is handed through Qt.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        while (!state.done.load(std::memory_order_acquire)) {
            loop.exec();
            if (!state.done.load(std::memory_order_acquire)) {
                // Every loop was told to end (the application quits): the work
                // still has to come back before anything it uses may go.
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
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
