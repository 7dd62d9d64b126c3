/*
 * Runs one copy loop against two hashing threads that live as long as the object. The loop reads a
 * part, writes it and queues it for both threads; each hashes its own queue in order and removes a
 * part only when done with it. The queue lengths therefore tell the loop when a part of the buffer
 * may be overwritten. One mutex guards the queues, the hash pointers and the ending flag.
 */
#include "engine/HashingCopy.h"

#include <algorithm>

namespace engine {

HashingCopy::HashingCopy() {
    for (Worker& worker : m_workers) {
        worker.thread = std::thread([this, &worker] { Work(worker); });
    }
}

HashingCopy::~HashingCopy() {
    {
        // Set under the mutex, so a thread between testing its condition and going to sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_handedOver.notify_all();
    for (Worker& worker : m_workers) {
        worker.thread.join();
    }
}

void HashingCopy::Work(Worker& worker) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_handedOver.wait(lock, [&] { return m_ending || !worker.waiting.empty(); });
        // Tested instead of m_ending, so parts still queued at the end are hashed first.
        if (worker.waiting.empty()) {
            return; // ending, and nothing left to hash
        }
        const Part part = worker.waiting.front();
        platform::Sha256* hash = worker.hash;
        // Hashing runs unlocked, so the other thread and the copy can go on meanwhile.
        lock.unlock();
        hash->Add(part.bytes, part.n);
        lock.lock();
        // Removed only after hashing: a part in work still counts as waiting, which keeps its
        // bytes from being overwritten.
        worker.waiting.pop_front();
        m_hashed.notify_all();
    }
}

void HashingCopy::WaitUntilAtMost(std::size_t parts) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_hashed.wait(lock, [&] {
        return std::all_of(std::begin(m_workers), std::end(m_workers),
                           [&](const Worker& worker) { return worker.waiting.size() <= parts; });
    });
}

HashingCopy::Result HashingCopy::Copy(platform::File& in, platform::File& out, char* buffer,
                                      std::size_t size, std::uint64_t count,
                                      const std::atomic<std::int32_t>& stop,
                                      platform::Sha256& piece, platform::Sha256& whole,
                                      CopyCounter* counter) {
    // At least two parts where size allows, so one can be hashed while another is filled. 1 MiB
    // gives 16 parts of 64 KiB; 100 KiB gives 2 of 50 KiB.
    const std::size_t parts = size < 2 ? 1 : std::clamp<std::size_t>(size / kPartBytes, 2, 64);
    const std::size_t partBytes = size / parts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers[0].hash = &piece;
        m_workers[1].hash = &whole;
    }
    // However the copy ends, the threads are done with the buffer before the
    // caller may free it, and the hashes hold all that was handed over.
    struct Drain {
        HashingCopy& copy;
        ~Drain() { copy.WaitUntilAtMost(0); }
    } drain{*this};

    Result result;
    for (std::size_t next = 0; result.copied < count; next = (next + 1) % parts) {
        if (stop) {
            result.stopped = true;
            break;
        }
        // The part to be read into was handed over parts parts ago.
        WaitUntilAtMost(parts - 1);
        // With 2 parts, at most one is still waiting per thread, and as queues empty in order it
        // is the other one.
        char* part = buffer + next * partBytes;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(partBytes, count - result.copied));
        const std::size_t n = in.Read(part, want);
        if (n == 0) {
            break;
        }
        // Written before it is queued: if the write throws, neither hash has taken in this part.
        out.Write(part, n);
        result.copied += n;
        if (counter != nullptr) {
            counter->Add(n);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Worker& worker : m_workers) {
                worker.waiting.push_back({part, n});
            }
        }
        m_handedOver.notify_all();
    }
    return result;
}

} // namespace engine
