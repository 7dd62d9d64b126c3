/*
 * Puts a fake probe and a short deadline into MountedVolumes for as long as the object lives, and
 * puts the former ones back at the end. Probe calls note their path and then block on a State that
 * the test shares with them, until Release opens the gate for good: later calls answer at once
 * with fixed numbers.
 */
#pragma once

#include "platform/MountedVolumes.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A probe that hangs as statfs on a dead server does, until it is let go;
// it counts the paths it was asked about.
class HangingProbe {
public:
    struct State {
        std::mutex lock;
        std::condition_variable released;
        bool free = false;
        std::vector<std::string> asked;
    };

    explicit HangingProbe(std::chrono::milliseconds deadline = std::chrono::milliseconds(200))
        : m_state(std::make_shared<State>()),
          m_previousDeadline(platform::MountedVolumes::SetDeadline(deadline)) {
        // The probe holds the State by its own shared_ptr, so a call still waking up after this
        // object is gone finds its lock alive.
        m_previous = platform::MountedVolumes::SetProbe([state = m_state](const std::string& path) {
            std::unique_lock<std::mutex> guard(state->lock);
            state->asked.push_back(path);
            // Waiting gives up the lock, so Asked and Release can get in while probes hang.
            state->released.wait(guard, [&state] { return state->free; });
            platform::MountedVolumes::Space space{};
            space.freeBytes = 1000;
            space.totalBytes = 2000;
            space.blockSize = 512;
            return std::optional<platform::MountedVolumes::Space>(space);
        });
    }
    ~HangingProbe() {
        Release();
        platform::MountedVolumes::SetProbe(m_previous);
        platform::MountedVolumes::SetDeadline(m_previousDeadline);
    }

    void Release() {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->free = true;
        m_state->released.notify_all();
    }
    std::vector<std::string> Asked() const {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->asked;
    }

private:
    std::shared_ptr<State> m_state;
    std::chrono::milliseconds m_previousDeadline;
    platform::MountedVolumes::Probe m_previous;
};

} // namespace testing_support
