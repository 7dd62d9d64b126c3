#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class Progress;
namespace engine {
class CopyCounter;
}

// While it lives, the bar follows the engine's copy counter and is redrawn
// on a thread of its own several times a second, since the copy runs in
// place: it moves within a piece, and its rate and time left stay current.
class ProgressTicker {
public:
    static constexpr int kTicksPerSecond = 4;

    ProgressTicker(Progress& bar, const engine::CopyCounter& counter);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

private:
    Progress& m_bar;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_thread;
};
