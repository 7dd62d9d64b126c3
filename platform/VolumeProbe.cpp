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

// One question on its way; shared by the askers and the thread that asks.
struct Flight {
    bool done = false;
    std::optional<VolumeFacts> facts;
};

struct VolumeState {
    std::shared_ptr<Flight> flight; // the question under way, or null
    bool stuck = false;             // missed a deadline in this generation
};

// A thread stuck in the system may come back while the program exits: what it
// touches then is never destroyed.
struct Table {
    std::mutex lock;
    std::condition_variable answered;
    std::string generation;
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
    if (generation != table.generation) {
        // Another mount table: every volume may answer again.
        table.generation = generation;
        for (auto it = table.volumes.begin(); it != table.volumes.end();) {
            it->second.stuck = false;
            it = it->second.flight ? std::next(it) : table.volumes.erase(it);
        }
    }
    VolumeState& state = table.volumes[key];
    if (state.stuck) {
        return {};
    }
    std::shared_ptr<Flight> flight = state.flight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        try {
            std::thread([flight, question = std::move(question), &table] {
                std::optional<VolumeFacts> facts = question();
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
        // The map may have changed while we waited: look the volume up again.
        table.volumes[key].stuck = true;
        return {};
    }
    VolumeState& now = table.volumes[key];
    if (now.flight == flight) {
        now.flight.reset(); // the next asker asks afresh
    }
    if (!flight->facts) {
        return {Outcome::Failed, {}};
    }
    return {Outcome::Answered, *flight->facts};
}

} // namespace platform
