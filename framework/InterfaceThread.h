#pragma once

#include <functional>

// The interface thread: the one thread that owns the application object and
// every window, box and dialog, and the test seam.
//
// Work on another thread (a background step, see BackgroundStep.h) that must
// show something hands it over with Call and waits for it. The interface
// thread has to be running an event loop meanwhile, as it is while it awaits
// a background step; a worker must never Call while the interface thread
// waits for that worker to end.
class CInterfaceThread {
public:
    // True on the interface thread, and wherever no application exists yet
    // (there is no other thread to hand anything to then).
    static bool IsCurrent();

    // Runs fn on the interface thread and returns when it has run: at once
    // when called there, else queued to the interface thread's event loop and
    // awaited. An exception fn throws is rethrown here, on the calling thread.
    // Throws std::logic_error when Prepare was never called, and
    // std::runtime_error when the application went before fn could run.
    static void Call(const std::function<void()>& fn);

    // Makes ready, on the interface thread, what takes the calls of other
    // threads. CWinApp::InitApplication and every background step call it.
    static void Prepare();
};
