#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace recovery {

// Threads kept for the life of the object that share out one byte range at
// a time: Run cuts [0, length) into as many ranges of whole 64-byte blocks as
// there are threads, runs work on each (the caller's thread takes the first)
// and returns when all are done, rethrowing the first failure. Starting
// threads for every chunk would cost more than a chunk's arithmetic; and as
// rounds follow each other within a fraction of a millisecond, a thread
// waits for the next one (and the caller for the last of a round) spinning
// a little before it sleeps: on a busy machine a sleeping thread may wait
// milliseconds for a core to be woken on.
class RangeWorkers {
public:
    explicit RangeWorkers(unsigned threads);
    ~RangeWorkers();
    RangeWorkers(const RangeWorkers&) = delete;
    RangeWorkers& operator=(const RangeWorkers&) = delete;

    void Run(std::size_t length, const std::function<void(std::size_t, std::size_t)>& work);
    // Runs work(i) for each i in [0, count), shared out among the threads.
    void RunEach(std::size_t count, const std::function<void(std::size_t)>& work);
    unsigned Threads() const { return m_threads; }

private:
    void RunRanges(std::size_t length, const std::function<void(std::size_t, std::size_t)>& work);
    void Serve(unsigned index);
    std::pair<std::size_t, std::size_t> RangeOf(unsigned index) const;

    unsigned m_threads;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Written before m_round is published, read after it is seen.
    const std::function<void(std::size_t, std::size_t)>* m_work = nullptr;
    std::size_t m_length = 0;
    std::atomic<unsigned long> m_round{0};
    std::atomic<unsigned> m_pending{0};
    std::atomic<bool> m_stopping{false};
    std::vector<std::exception_ptr> m_failures;
};

} // namespace recovery
