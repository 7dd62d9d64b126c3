#include "platform/VolumeProbe.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

// The test seam, the same for every system's volumes.
std::mutex g_seamLock;

MountedVolumes::Probe& CurrentProbe() {
    static MountedVolumes::Probe probe;
    return probe;
}

// A question to a volume is waited for this long: what does not answer in it
// (a dead network server, a FUSE program that hangs) never delays a run by as
// much as a second.
std::chrono::milliseconds& CurrentDeadline() {
    static std::chrono::milliseconds deadline{700};
    return deadline;
}

// One question on its way; shared by the askers and the thread that asks.
struct Flight {
    bool done = false;
    std::optional<VolumeFacts> facts;
};

struct VolumeState {
    std::shared_ptr<Flight> flight; // the question under way, or null
    std::string generation;         // what the table said of the volume
    bool stuck = false;             // missed a deadline in this generation
};

// A thread stuck in the system may come back while the program exits: what it
// touches then is never destroyed.
struct Table {
    std::mutex lock;
    std::condition_variable answered;
    std::map<std::string, VolumeState> volumes;
};

Table& TheTable() {
    static Table* const table = new Table;
    return *table;
}

} // namespace

VolumeProbe::Result VolumeProbe::Ask(const std::string& key, const std::string& generation,
                                     std::chrono::steady_clock::time_point deadline,
                                     Question question) {
    Table& table = TheTable();
    std::unique_lock<std::mutex> guard(table.lock);
    VolumeState& state = table.volumes[key];
    if (generation != state.generation) {
        // The table says something else of the volume: it may answer again.
        state.generation = generation;
        state.stuck = false;
    }
    if (state.stuck) {
        return {};
    }
    std::shared_ptr<Flight> flight = state.flight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        try {
            std::thread([flight, question = std::move(question), &table] {
                std::optional<VolumeFacts> facts;
                try {
                    facts = question();
                } catch (...) {
                    // A question that threw has failed.
                }
                const std::lock_guard<std::mutex> done(table.lock);
                flight->facts = std::move(facts);
                flight->done = true;
                table.answered.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return {}; // no thread to spare: no answer
        }
        state.flight = flight;
    }
    if (!table.answered.wait_until(guard, deadline, [&flight] { return flight->done; })) {
        state.stuck = true; // the map's nodes stay where they are
        return {};
    }
    if (state.flight == flight) {
        state.flight.reset(); // the next asker asks afresh
    }
    if (!flight->facts) {
        return {Outcome::Failed, {}};
    }
    return {Outcome::Answered, *flight->facts};
}

VolumeProbe::Question VolumeProbe::QuestionFor(const std::string& path, SystemCall system) {
    MountedVolumes::Probe probe;
    {
        std::lock_guard<std::mutex> guard(g_seamLock);
        probe = CurrentProbe();
    }
    if (!probe) {
        return [path, system] { return system(path); };
    }
    return [probe = std::move(probe), path]() -> std::optional<VolumeFacts> {
        const std::optional<MountedVolumes::Space> space = probe(path);
        if (!space) {
            return std::nullopt;
        }
        VolumeFacts facts;
        facts.space = *space;
        return facts;
    };
}

std::chrono::steady_clock::time_point VolumeProbe::DeadlineFromNow() {
    std::lock_guard<std::mutex> guard(g_seamLock);
    return std::chrono::steady_clock::now() + CurrentDeadline();
}

// The seam's setters are MountedVolumes' on every system; they live with
// what they set.
MountedVolumes::Probe MountedVolumes::SetProbe(Probe probe) {
    std::lock_guard<std::mutex> guard(g_seamLock);
    return std::exchange(CurrentProbe(), std::move(probe));
}

std::chrono::milliseconds MountedVolumes::SetDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard<std::mutex> guard(g_seamLock);
    return std::exchange(CurrentDeadline(), deadline);
}

} // namespace platform
