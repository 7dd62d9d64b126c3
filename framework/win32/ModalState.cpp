#include "framework/ModalState.h"

#include "framework/InterfaceThread.h"

#include "framework/win32/Win32.h"

#include <deque>
#include <utility>

namespace {

// A closed dialog leaves no message behind to wake the queue: it is looked
// at this often while work waits, and at once when a command or step ends.
constexpr UINT kCheckIntervalMs = 100;
constexpr UINT_PTR kCheckTimer = 1;

int g_scopes = 0;
bool g_running = false;
bool g_timerOn = false;

std::deque<std::function<void()>>& Waiting() {
    static std::deque<std::function<void()>> waiting;
    return waiting;
}

void RunWaiting();

void CALLBACK OnCheckTimer(HWND, UINT, UINT_PTR, DWORD) {
    RunWaiting();
}

void KeepChecking(bool on) {
    HWND hWnd = win32::InterfaceWindow();
    if (on && !g_timerOn && hWnd != nullptr) {
        SetTimer(hWnd, kCheckTimer, kCheckIntervalMs, &OnCheckTimer);
        g_timerOn = true;
    } else if (!on && g_timerOn) {
        KillTimer(hWnd, kCheckTimer);
        g_timerOn = false;
    }
}

void RunWaiting() {
    if (g_running) {
        return;
    }
    g_running = true;
    while (!Waiting().empty() && !CModalState::IsActive()) {
        std::function<void()> fn = std::move(Waiting().front());
        Waiting().pop_front();
        fn();
    }
    g_running = false;
    KeepChecking(!Waiting().empty());
}

} // namespace

// Boxes, dialogs and file dialogs hold a scope of their own while they are open.
bool CModalState::IsActive() {
    return g_scopes > 0;
}

void CModalState::RunWhenInactive(std::function<void()> fn) {
    if (!CInterfaceThread::IsCurrent()) {
        win32::PostToInterface([fn = std::move(fn)]() mutable { RunWhenInactive(std::move(fn)); });
        return;
    }
    Waiting().push_back(std::move(fn));
    if (!IsActive() && !g_running) {
        RunWaiting();
        return;
    }
    KeepChecking(true);
}

void CModalState::ForgetWaitingWork() {
    Waiting().clear();
}

bool CModalState::HasWaitingWork() {
    return !Waiting().empty();
}

CModalState::Scope::Scope() {
    ++g_scopes;
}

CModalState::Scope::~Scope() {
    if (--g_scopes == 0 && !Waiting().empty()) {
        win32::PostToInterface([] { RunWaiting(); });
    }
}
