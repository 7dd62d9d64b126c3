#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace engine {
class CopyCounter;
}

// A one-line progress bar: pieces done, bytes, rate and time left. It draws
// only when enabled (standard error is a terminal and -q was not given) and
// erases itself before any other text is written. Safe to call from a ticker
// thread while the run goes on in place.
class Progress {
public:
    Progress(std::FILE* out, bool enabled) : m_out(out), m_enabled(enabled) {}

    bool Enabled() const { return m_enabled; }
    void Start(std::uint32_t totalPieces, std::uint64_t totalBytes);
    void Update(std::uint32_t piecesDone, std::uint64_t bytesDone);
    // Erases the bar so that a message or a question can take the line.
    void Clear();

    // While a counter is given, the bar shows what it reads: at each Update
    // and at each Tick. A bar erased by Clear comes back at a Tick only once
    // the counter has moved, so a question on the line is never drawn over.
    void Follow(const engine::CopyCounter* counter);
    // Redraws from the counter followed (a ticker's thread calls it).
    void Tick();

    struct Figures {
        std::uint32_t piecesDone = 0;
        std::uint32_t totalPieces = 0;
        std::uint64_t bytes = 0;
        std::uint64_t totalBytes = 0; // 0: not known
        bool totalEstimated = false;  // the total is a reckoning, not a count
        double bytesPerSecond = -1;   // negative: not known yet
    };
    // The text of the bar, without the carriage return.
    static std::string Format(const Figures& figures);

private:
    void Draw(Figures figures);
    Figures FromCounter() const;

    std::mutex m_mutex;
    std::FILE* m_out;
    bool m_enabled;
    bool m_started = false;
    bool m_drawn = false;
    bool m_hidden = false;               // erased, and not drawn again since
    std::uint64_t m_bytesWhenHidden = 0; // what the counter read then
    std::uint32_t m_totalPieces = 0;
    std::uint32_t m_piecesDone = 0; // as Update last said
    std::uint64_t m_totalBytes = 0;
    const engine::CopyCounter* m_counter = nullptr;
    // The last few seconds of bytes against time, for the rate.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> m_samples;
};
