#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class CStepState;

// A step of a command that moves data (an engine call that copies a piece),
// run on a worker thread while the interface thread stays alive.
//
//     const EngineResult result = CBackgroundStep::Run(
//         [&engine] { return engine.UnpackNextPiece(); },
//         [&engine] { engine.m_bStopRequested = 1; });
//
// Run starts the work on a worker thread and waits for it where it is called,
// in a local event loop that paints, answers the window manager, runs timers
// and takes the user's input. It returns what the work returned; an exception
// the work threw (a platform::FileError, say) is thrown again from Run, on
// the interface thread, so a command handles it as if the call had been made
// there. The command keeps its order of steps: each call is awaited where it
// is made.
//
// One thread at a time. The work runs on the worker and may touch only what
// the command hands it, the engine and the file layer: never a window, a
// dialog, the document's view or the test seam. While it runs, the interface
// thread touches none of that: it only waits in the local loop. A message box
// the engine raises on the worker (platform::ShowMessageBox, AfxMessageBox)
// is handed to the interface thread and the worker waits for the answer (see
// AfxMessageBox.h). Paint, timer and event handlers the program adds must not
// touch what a step's work touches either.
//
// While a step runs the program is in a modal state (CModalState), and:
//   - menu commands, accelerators and toolbar clicks are dropped, not run
//     afterwards (CFrameWnd::SendCommand), and every command on the menu and
//     the toolbar shows disabled; their update handlers (which read the
//     document) are asked again only by the idle pass after the step;
//   - menu and toolbar prompts leave the status bar's text as it is;
//   - a file handed over by the desktop waits until the command has ended
//     (CWinApp::OpenHandedOverFile);
//   - a close request asks whether to stop (CFrameWnd): Yes calls the step's
//     stop function, the step ends as the work returns (the engine gives up at
//     its next chunk), the command unwinds, and the frame closes only after
//     the command has returned; No lets the step go on.
// The stop function runs on the interface thread while the work goes on on
// the worker: it may only set a flag the work reads (an atomic), as the
// engine's m_bStopRequested is. When the work has not returned a few seconds
// after a stop request (stuck in the system, on a disk that was pulled out),
// the status bar says that the program waits for the disk; nothing blocks
// the interface thread meanwhile.
//
// Run is called on the interface thread, one step at a time; a step inside a
// step is refused with std::logic_error. Without an application object (the
// command-line tool, engine tests) the work simply runs where Run is called.
class CBackgroundStep {
public:
    using StopFunction = std::function<void()>;

    template <class Work>
    static auto Run(Work&& work, StopFunction stop = {}) -> std::invoke_result_t<Work&> {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            RunOnWorker([&work] { work(); }, std::move(stop));
        } else {
            std::optional<Result> result;
            RunOnWorker([&work, &result] { result.emplace(work()); }, std::move(stop));
            return std::move(*result);
        }
    }

    // True while Run waits for a step's work.
    static bool IsRunning();
    // Asks the running step to stop: calls its stop function, once. False
    // when no step runs or it was given no stop function.
    static bool RequestStop();

    // The status text shown while a stopped step's work has not returned.
    static const std::string& WaitingForDiskText();
    // How long after a stop request the status text appears (a few seconds;
    // tests shorten it).
    static void SetWaitingNoticeDelay(std::chrono::milliseconds delay);

private:
    static void RunOnWorker(const std::function<void()>& work, StopFunction stop);
    // Each half of the framework: whether there is an event loop to wait in
    // (else the work runs where Run is called), and the wait itself: the
    // worker started, the loop run until the work has returned, the worker
    // joined, the waiting notice shown in time after a stop request.
    static bool HasEventLoop();
    static void AwaitWork(CStepState& step, const std::function<void()>& work);
};
