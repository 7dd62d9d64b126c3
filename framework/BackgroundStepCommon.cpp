// The background step's rules, on both halves of the framework: one step at a
// time, on the interface thread, in a modal state, the commands shown
// disabled from its start and brought up to date after it. The halves start
// and await the work in their own event loops (AwaitWork).
#include "framework/BackgroundStep.h"

#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/StepState.h"
#include "framework/WinApp.h"

#include <stdexcept>

namespace {

CStepState* g_current = nullptr;

} // namespace

bool CBackgroundStep::IsRunning() {
    return g_current != nullptr;
}

bool CBackgroundStep::RequestStop() {
    if (g_current == nullptr || !g_current->CanStop()) {
        return false;
    }
    g_current->RequestStop();
    return true;
}

const std::string& CBackgroundStep::WaitingForDiskText() {
    static const std::string text =
        "Stopping: waiting for the disk to answer. Put the disk back in, or wait until the "
        "system gives up on it.";
    return text;
}

void CBackgroundStep::SetWaitingNoticeDelay(std::chrono::milliseconds delay) {
    CStepState::SetNoticeDelay(delay);
}

void CBackgroundStep::RunOnWorker(const std::function<void()>& work, StopFunction stop) {
    if (!HasEventLoop()) {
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
    CStepState state(std::move(stop));
    {
        struct Current {
            explicit Current(CStepState& s) { g_current = &s; }
            ~Current() { g_current = nullptr; }
        } current(state);
        const CModalState::Scope modal;
        // The commands dropped meanwhile show so from the start.
        CWinApp* app = AfxGetApp();
        if (auto* frame = dynamic_cast<CFrameWnd*>(app != nullptr ? app->GetMainWnd() : nullptr)) {
            frame->OnUpdateCmdUI();
        }
        AwaitWork(state, work);
        state.TakeWaitingNoticeAway();
    }
    // The idle pass held back during the step brings the menu and toolbar up to date.
    if (CWinApp* app = AfxGetApp()) {
        app->ScheduleIdle();
    }
    if (state.Error()) {
        std::rethrow_exception(state.Error());
    }
}
