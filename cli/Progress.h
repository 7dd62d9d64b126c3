#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// A one-line progress bar: pieces done, bytes, rate. It draws only when enabled
// (standard error is a terminal and -q was not given) and erases itself before
// any other text is written.
class Progress {
public:
    Progress(std::FILE* out, bool enabled) : m_out(out), m_enabled(enabled) {}

    void Start(std::uint32_t totalPieces, std::uint64_t totalBytes);
    void Update(std::uint32_t piecesDone, std::uint64_t bytesDone);
    // Erases the bar so that a message or a question can take the line.
    void Clear();

    // The text of the bar, without the carriage return.
    static std::string Format(std::uint32_t piecesDone, std::uint32_t totalPieces,
                              std::uint64_t bytesDone, std::uint64_t totalBytes, double seconds);

private:
    std::FILE* m_out;
    bool m_enabled;
    bool m_drawn = false;
    std::uint32_t m_totalPieces = 0;
    std::uint64_t m_totalBytes = 0;
    std::chrono::steady_clock::time_point m_start;
};
