#pragma once

#include "engine/CopyCounter.h"
#include "platform/File.h"
#include "platform/Sha256.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

// Copies bytes from one file into another through the transfer buffer while
// two threads of its own hash them, one for the piece and one for the whole
// file, so that a part already written is hashed while the next is read and
// written. The one buffer is cut into parts and a part is read into again only
// once both threads are done with it: no second buffer, no second read. The
// threads wait for the next copy and end with the object.
class HashingCopy {
public:
    HashingCopy();
    ~HashingCopy();
    HashingCopy(const HashingCopy&) = delete;
    HashingCopy& operator=(const HashingCopy&) = delete;

    struct Result {
        std::uint64_t copied = 0;
        bool stopped = false; // stop was set before all of count was copied
    };

    // Copies up to count bytes from in's position to the end of out, adding
    // each to piece and to whole in order; fewer only where in ends (a read
    // gives nothing) or once stop is set; counter, when given, is advanced
    // by each part written. When it returns or throws (a failed read or write
    // throws FileError), both hashes hold every byte written to out, and no
    // thread looks at the buffer any more.
    Result Copy(platform::File& in, platform::File& out, char* buffer, std::size_t size,
                std::uint64_t count, const std::atomic<std::int32_t>& stop, platform::Sha256& piece,
                platform::Sha256& whole, CopyCounter* counter = nullptr);

    // Parts of about this size: small enough that the hashing threads start
    // soon after a piece does and finish soon after its last byte is written,
    // large enough that handing them over costs next to nothing.
    static constexpr std::size_t kPartBytes = 64 * 1024;

private:
    struct Part {
        const char* bytes;
        std::size_t n;
    };
    struct Worker {
        platform::Sha256* hash = nullptr;
        std::deque<Part> waiting; // handed over, not yet hashed
        std::thread thread;
    };

    void Work(Worker& worker);
    // Waits until neither thread has more than parts parts waiting.
    void WaitUntilAtMost(std::size_t parts);

    std::mutex m_mutex;
    std::condition_variable m_handedOver; // a part or the end for the threads
    std::condition_variable m_hashed;     // a part done, for the copy
    bool m_ending = false;
    Worker m_workers[2];
};

} // namespace engine
