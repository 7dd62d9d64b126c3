#include "framework/IntervalTimer.h"

#include "framework/Wnd.h"

#include "framework/win32/Win32.h"

#include <map>
#include <utility>

namespace {

// The running timers by their system id: the function each one calls.
std::map<UINT_PTR, std::function<void()>>& Ticks() {
    static std::map<UINT_PTR, std::function<void()>> ticks;
    return ticks;
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Ticks().find(id);
    if (it != Ticks().end()) {
        const std::function<void()> tick = it->second; // may stop itself
        tick();
    }
}

} // namespace

// A timer of the system without a window: it ends with Stop, or when the
// owner's window has gone by the next tick.
void CIntervalTimer::Start(CWnd& owner, int milliseconds, std::function<void()> tick) {
    Stop();
    HWND hWnd = owner.GetSafeHwnd();
    if (hWnd == nullptr) {
        return;
    }
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), &OnTick);
    if (id == 0) {
        return;
    }
    Ticks()[id] = [hWnd, id, tick = std::move(tick)] {
        if (!IsWindow(hWnd)) {
            KillTimer(nullptr, id);
            Ticks().erase(id);
            return;
        }
        tick();
    };
    m_id = id;
}

void CIntervalTimer::Stop() {
    if (m_id != 0) {
        KillTimer(nullptr, m_id);
        Ticks().erase(m_id);
        m_id = 0;
    }
}
