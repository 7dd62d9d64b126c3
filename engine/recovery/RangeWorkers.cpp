/*
 * Splits a length into block-aligned ranges and runs them on a fixed set of threads in numbered
 * rounds. RunRanges sets the work, the length and the pending count, then raises the round number;
 * workers in Serve see the change, run their range and count down, while the caller runs range 0.
 * The fields are shared by the whole round, so one round must end before the next begins.
 */
#include "engine/recovery/RangeWorkers.h"

#include <algorithm>
#include <chrono>

namespace recovery {
namespace {

constexpr std::size_t kBlock = 64;
// How long a thread spins for the next round before it sleeps.
constexpr std::chrono::microseconds kSpin{500};

// Spins until done() holds or the spin time is over; gives done().
template <typename Done> bool SpinUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned n = 0;; ++n) {
        if (done())
            return true;
        // The clock is read once in 64 turns to keep the spin cheap; done() gets a last look in
        // case it came true meanwhile.
        if (n % 64 == 63 && std::chrono::steady_clock::now() >= until)
            return done();
        std::this_thread::yield();
    }
}

} // namespace

RangeWorkers::RangeWorkers(unsigned threads)
    : m_threads(threads == 0 ? 1 : threads), m_failures(m_threads) {
    // Index 0 is the calling thread's, so one thread fewer is started.
    for (unsigned i = 1; i < m_threads; ++i)
        m_workers.emplace_back([this, i] { Serve(i); });
}

RangeWorkers::~RangeWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::pair<std::size_t, std::size_t> RangeWorkers::RangeOf(unsigned index) const {
    const std::size_t blocks = (m_length + kBlock - 1) / kBlock;
    // For 1000 bytes on 3 threads there are 16 blocks, cut at blocks 5 and 10: the ranges are
    // 0-320, 320-640 and 640-1000, the last end clipped from 1024.
    return {std::min(m_length, blocks * index / m_threads * kBlock),
            std::min(m_length, blocks * (index + 1) / m_threads * kBlock)};
}

void RangeWorkers::Serve(unsigned index) {
    unsigned long seen = 0;
    for (;;) {
        const auto next = [&] { return m_stopping || m_round.load() != seen; };
        if (!SpinUntil(next)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, next);
        }
        if (m_stopping)
            return;
        seen = m_round.load();
        const auto [begin, end] = RangeOf(index);
        try {
            if (begin < end)
                (*m_work)(begin, end);
        } catch (...) {
            m_failures[index] = std::current_exception();
        }
        // fetch_sub gives the old value, so 1 marks the last worker. Taking the lock keeps the
        // notice from falling between the caller's check and its sleep.
        if (m_pending.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_one();
        }
    }
}

void RangeWorkers::Run(std::size_t length,
                       const std::function<void(std::size_t, std::size_t)>& work) {
    // Less than two blocks per thread is not worth a round: with 4 threads, anything under 512
    // bytes runs here.
    if (m_threads == 1 || length < 2 * kBlock * m_threads) {
        work(0, length);
        return;
    }
    RunRanges(length, work);
}

void RangeWorkers::RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (m_threads == 1 || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    // One 64-byte block of the range for each item.
    RunRanges(count * kBlock, [&](std::size_t begin, std::size_t end) {
        // Both ends are multiples of 64, so the divisions give exact item indices; with fewer
        // items than threads some ranges are empty.
        for (std::size_t i = begin / kBlock; i < end / kBlock; ++i)
            work(i);
    });
}

void RangeWorkers::RunRanges(std::size_t length,
                             const std::function<void(std::size_t, std::size_t)>& work) {
    std::fill(m_failures.begin(), m_failures.end(), nullptr);
    m_work = &work;
    m_length = length;
    m_pending = m_threads - 1;
    {
        // Under the lock, so that a thread about to sleep sees it or is woken.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_round;
    }
    m_wake.notify_all();
    try {
        const auto [begin, end] = RangeOf(0);
        work(begin, end);
    } catch (...) {
        // Held until the workers are done, because they still call work through m_work.
        m_failures[0] = std::current_exception();
    }
    const auto finished = [&] { return m_pending.load() == 0; };
    if (!SpinUntil(finished)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, finished);
    }
    for (const std::exception_ptr& failure : m_failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace recovery
