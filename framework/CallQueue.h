#pragma once

#include <functional>

// The calls other threads hand to the interface thread (CInterfaceThread::Call),
// in the order they came, and what each calling thread waits on. The handing
// over is synchronised here, in plain sight (and in sight of a thread
// checker), not inside the window system: the calling thread sees everything
// fn did. The framework's halves only wake the interface thread.
class CCallQueue {
public:
    // Queues fn, calls wake (which has RunWaiting run on the interface
    // thread) and waits until fn has run. An exception fn threw is rethrown
    // here; std::runtime_error when the call was given up.
    static void HandOver(const std::function<void()>& fn, const std::function<void()>& wake);
    // On the interface thread: runs the queued calls.
    static void RunWaiting();
    // The interface thread is going: the calls still waiting are given up.
    static void GiveUpWaiting();
};
