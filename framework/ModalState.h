#pragma once

#include <functional>

// Whether the program is in a modal state, and work that waits for its end.
//
// The program is in a modal state while
//   - a modal dialog, file dialog or message box is open,
//   - a background step runs (CBackgroundStep), or
//   - a command is being carried out (CFrameWnd::SendCommand): a command half
//     done works on the document between its dialogs and steps.
// Whatever would change the document from outside the command (a file handed
// over by the desktop, a close that has to wait for the command) waits with
// RunWhenInactive until the state has ended, in the order it came.
//
// For the shell: a file handed over while a command runs is opened with
// CWinApp::OpenHandedOverFile, which waits here; code that only asks "may I
// open it now?" asks IsActive() rather than QApplication::activeModalWidget(),
// which knows nothing of background steps and commands.
//
// Interface thread only (see InterfaceThread.h).
class CModalState {
public:
    static bool IsActive();

    // Runs fn at once when the state is not active; else queues it. Queued
    // work runs from the event loop once the state has ended, in the order it
    // was queued; work that makes the state active again (opens a box) holds
    // back the rest until it has ended too. Called off the interface thread,
    // fn is queued there first.
    static void RunWhenInactive(std::function<void()> fn);
    // Forgets the queued work (the application that queued it is going away).
    static void ForgetWaitingWork();
    static bool HasWaitingWork();

    // Counts as a modal state while it lives: a command or a step.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    // Runs the queued work while the state is not active.
    static void RunWaiting();
    // Each half of the framework: a modal window its system knows of that
    // holds no scope; fn handed to the interface thread's loop, to come back
    // to RunWhenInactive there (false on the interface thread); the queue
    // looked at on a timer while work waits (a closed dialog leaves no event
    // behind to wake it), and once soon from the event loop.
    static bool HasModalWindow();
    static bool HandToInterfaceThread(std::function<void()>& fn);
    static void KeepChecking(bool on);
    static void RunWaitingSoon();
};
