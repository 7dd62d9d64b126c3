/*
 * Runs functions on the interface thread: Call runs one in place when already there, and otherwise
 * hands it to the call queue with a posted wake-up.
 */
#include "framework/InterfaceThread.h"

#include "framework/CallQueue.h"

#include "framework/win32/Win32.h"

#include <atomic>

namespace {

// The interface thread: the one that prepared; 0 before that.
std::atomic<DWORD> g_interfaceThread{0};

} // namespace

// Until Prepare has run, any thread passes this test, so Call runs its function in place.
bool CInterfaceThread::IsCurrent() {
    const DWORD thread = g_interfaceThread.load();
    return thread == 0 || thread == GetCurrentThreadId();
}

void CInterfaceThread::Prepare() {
    if (g_interfaceThread.load() == 0) {
        g_interfaceThread.store(GetCurrentThreadId());
    }
    if (IsCurrent()) {
        win32::InterfaceWindow();
    }
}

void CInterfaceThread::Call(const std::function<void()>& fn) {
    if (IsCurrent()) {
        fn();
        return;
    }
    CCallQueue::HandOver(fn, [] { win32::PostToInterface([] { CCallQueue::RunWaiting(); }); });
}
