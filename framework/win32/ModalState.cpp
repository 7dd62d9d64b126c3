#include "framework/ModalState.h"

#include "framework/InterfaceThread.h"

#include "framework/win32/Win32.h"

#include <utility>

namespace {

// How often the queue is looked at while work waits.
constexpr UINT kCheckIntervalMs = 100;
constexpr UINT_PTR kCheckTimer = 1;

bool g_timerOn = false;

} // namespace

// Boxes, dialogs and file dialogs hold a scope of their own while they are open.
bool CModalState::HasModalWindow() {
    return false;
}

bool CModalState::HandToInterfaceThread(std::function<void()>& fn) {
    if (CInterfaceThread::IsCurrent()) {
        return false;
    }
    win32::PostToInterface([fn = std::move(fn)]() mutable { RunWhenInactive(std::move(fn)); });
    return true;
}

void CModalState::KeepChecking(bool on) {
    HWND hWnd = win32::InterfaceWindow();
    if (on && !g_timerOn && hWnd != nullptr) {
        SetTimer(hWnd, kCheckTimer, kCheckIntervalMs,
                 [](HWND, UINT, UINT_PTR, DWORD) { RunWaiting(); });
        g_timerOn = true;
    } else if (!on && g_timerOn) {
        KillTimer(hWnd, kCheckTimer);
        g_timerOn = false;
    }
}

void CModalState::RunWaitingSoon() {
    win32::PostToInterface([] { RunWaiting(); });
}
