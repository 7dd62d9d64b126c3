/*
 * Runs a piece of work on a worker thread while the calling thread keeps pumping messages until
 * the step is done.
 */
#include "framework/BackgroundStep.h"

#include "framework/StepState.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

bool CBackgroundStep::HasEventLoop() {
    return AfxGetApp() != nullptr;
}

void CBackgroundStep::AwaitWork(CStepState& step, const std::function<void()>& work) {
    HWND wake = win32::InterfaceWindow();
    std::thread worker = step.StartWorker(work, [wake] {
        // Wakes the loop below; the message itself does nothing.
        PostMessageW(wake, WM_NULL, 0, 0);
    });
    win32::PumpUntil([&step] {
        if (step.IsDone()) {
            return true;
        }
        if (step.IsNoticeDue()) {
            step.ShowWaitingNotice();
        }
        return false;
    });
    // A std::thread must be joined before it is destroyed, even when its work is done.
    worker.join();
}
