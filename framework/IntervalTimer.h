#pragma once

#ifndef _WIN32
#include <QPointer>
#endif

#include <cstdint>
#include <functional>

class CWnd;
#ifndef _WIN32
class QTimer;
#endif

// Calls a function on the interface thread every so many milliseconds while
// the window it was started for lives; it ends with that window, with Stop
// or with the object.
class CIntervalTimer {
public:
    CIntervalTimer() = default;
    ~CIntervalTimer() { Stop(); }
    CIntervalTimer(const CIntervalTimer&) = delete;
    CIntervalTimer& operator=(const CIntervalTimer&) = delete;

    // Starts it for owner (one without a window starts nothing); a timer
    // already running is stopped first.
    void Start(CWnd& owner, int milliseconds, std::function<void()> tick);
    void Stop();

private:
#ifdef _WIN32
    std::uintptr_t m_id = 0; // the system's timer
#else
    QPointer<QTimer> m_timer; // owned by the window
#endif
};
