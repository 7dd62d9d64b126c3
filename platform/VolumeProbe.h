#pragma once

#include "platform/MountedVolumes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// What statfs tells of a volume.
struct VolumeFacts {
    MountedVolumes::Space space{};
    std::uint64_t longestName = 0; // the longest file name it takes; 0: not known
};

// Asks a mounted volume for its facts, a call that may not come back (statfs
// on a dead network server, a FUSE program that hangs), without waiting for
// it beyond a deadline. Such a call cannot be cancelled: it runs on a
// detached thread of its own, and the asker stops waiting at the deadline.
//
// One question per volume at a time: while one has not come back, the next
// asker of that volume waits for it rather than starting another thread. A
// volume that missed a deadline is not asked again (Ask answers Unanswered at
// once) until its generation changes, that is until the mount table says
// something else of it (remounted, say); a question still under way then is
// waited for again. Other volumes coming and going change nothing for it.
class VolumeProbe {
public:
    // The system's answer, or nullopt when the call failed.
    using Question = std::function<std::optional<VolumeFacts>()>;

    enum class Outcome {
        Answered,   // facts holds the answer
        Failed,     // the call came back with an error
        Unanswered, // not by the deadline, or not the last time in this generation
    };
    struct Result {
        Outcome outcome = Outcome::Unanswered;
        VolumeFacts facts{};
    };

    // key names one volume (its mount ID and mount point); generation is what
    // the mount table said of it when the caller read it.
    static Result Ask(const std::string& key, const std::string& generation,
                      std::chrono::steady_clock::time_point deadline, Question question);

    // The question for path: the system's own call, or the test seam's
    // probe where one is set (MountedVolumes::SetProbe).
    using SystemCall = std::optional<VolumeFacts> (*)(const std::string& path);
    static Question QuestionFor(const std::string& path, SystemCall system);
    // Now plus how long a question is waited for (MountedVolumes::SetDeadline).
    static std::chrono::steady_clock::time_point DeadlineFromNow();
};

} // namespace platform
