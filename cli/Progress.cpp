#include "cli/Progress.h"

#include "cli/StandardStreams.h"
#include "engine/CopyCounter.h"

#include <cmath>

namespace {

constexpr int kBarWidth = 20;
// The rate is taken over this much of the run, so that a pause (a question,
// a disk being changed) or a slow stretch shows soon, and fades as soon.
constexpr std::chrono::seconds kRateWindow{5};
// The first rate is shown once the copy has gone on this long.
constexpr std::chrono::milliseconds kFirstRate{400};

std::string Amount(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string Duration(double seconds) {
    const auto whole = static_cast<std::uint64_t>(std::ceil(seconds));
    const auto twoDigits = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (whole >= 3600) {
        return std::to_string(whole / 3600) + ":" + twoDigits(whole / 60 % 60) + ":" +
               twoDigits(whole % 60);
    }
    return std::to_string(whole / 60) + ":" + twoDigits(whole % 60);
}

} // namespace

void Progress::Start(std::uint32_t totalPieces, std::uint64_t totalBytes) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_totalPieces = totalPieces;
        m_totalBytes = totalBytes;
        m_started = true;
        m_samples.clear();
    }
    Update(0, 0);
}

void Progress::Update(std::uint32_t piecesDone, std::uint64_t bytesDone) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled) {
        return;
    }
    m_piecesDone = piecesDone;
    Figures figures{piecesDone, m_totalPieces, bytesDone, m_totalBytes};
    if (m_counter != nullptr) {
        figures = FromCounter();
    }
    m_hidden = false;
    Draw(figures);
}

void Progress::Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hidden = true;
    m_bytesWhenHidden = m_counter != nullptr ? FromCounter().bytes : 0;
    // Time spent at a question is no time spent copying.
    m_samples.clear();
    if (m_drawn) {
        StandardStreams::Write(m_out, "\r\033[K");
        std::fflush(m_out);
        m_drawn = false;
    }
}

void Progress::Follow(const engine::CopyCounter* counter) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_counter = counter;
}

void Progress::Tick() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled || !m_started || m_counter == nullptr) {
        return;
    }
    const Figures figures = FromCounter();
    if (m_hidden && figures.bytes == m_bytesWhenHidden) {
        return;
    }
    if (m_drawn && figures.totalPieces > 0 && figures.piecesDone == figures.totalPieces &&
        !m_samples.empty() && m_samples.back().second == figures.bytes) {
        return; // all copied: the rate of the copy stays as it was at its end
    }
    m_hidden = false;
    Draw(figures);
}

Progress::Figures Progress::FromCounter() const {
    const auto reading = m_counter->Read();
    if (reading.pieces == 0) {
        // The run has not begun: what Start was told.
        return {0, m_totalPieces, 0, m_totalBytes};
    }
    if (m_totalPieces == 0) {
        // A source read to its end has neither a count nor a length before
        // it: the bytes copied, and the pieces done as the run last said.
        return {m_piecesDone, 0, reading.bytes, 0};
    }
    Figures figures;
    figures.piecesDone = reading.PiecesDone();
    figures.totalPieces = reading.pieces;
    figures.bytes = reading.bytes;
    figures.totalBytes = reading.EstimatedTotal();
    // Exact once the last piece is in hand.
    figures.totalEstimated = reading.totalBytes == 0 && reading.piece + 1 < reading.pieces;
    return figures;
}

void Progress::Draw(Figures figures) {
    const auto now = std::chrono::steady_clock::now();
    if (!m_samples.empty() && figures.bytes < m_samples.back().second) {
        m_samples.clear(); // a piece was given up and is written again
    }
    m_samples.emplace_back(now, figures.bytes);
    while (m_samples.size() > 2 && now - m_samples[1].first >= kRateWindow) {
        m_samples.pop_front();
    }
    const auto span = now - m_samples.front().first;
    if (span >= kFirstRate) {
        figures.bytesPerSecond = static_cast<double>(figures.bytes - m_samples.front().second) /
                                 std::chrono::duration<double>(span).count();
    }
    StandardStreams::Write(m_out, "\r\033[K" + Format(figures));
    std::fflush(m_out);
    m_drawn = true;
}

std::string Progress::Format(const Figures& f) {
    int filled = 0;
    if (f.totalBytes > 0) {
        filled = static_cast<int>(static_cast<double>(f.bytes) * kBarWidth /
                                  static_cast<double>(f.totalBytes));
    } else if (f.totalPieces > 0) {
        filled =
            static_cast<int>(static_cast<std::uint64_t>(f.piecesDone) * kBarWidth / f.totalPieces);
    }
    filled = filled > kBarWidth ? kBarWidth : filled;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] ";
    // A source read to its end has no count before it: "3 pieces".
    line += std::to_string(f.piecesDone) +
            (f.totalPieces > 0 ? "/" + std::to_string(f.totalPieces) : std::string()) + " pieces  ";
    line += Amount(static_cast<double>(f.bytes));
    if (f.totalBytes > 0) {
        line += std::string(f.totalEstimated ? " of ~" : " of ") +
                Amount(static_cast<double>(f.totalBytes));
    }
    if (f.bytesPerSecond >= 0) {
        line += "  " + Amount(f.bytesPerSecond) + "/s";
        const double left = f.totalBytes > f.bytes && f.bytesPerSecond > 0
                                ? static_cast<double>(f.totalBytes - f.bytes) / f.bytesPerSecond
                                : -1;
        // Beyond a hundred hours the copy has all but stopped: no time is told.
        if (left >= 0 && left < 100 * 3600.0) {
            line += "  " + Duration(left) + " left";
        }
    }
    return line;
}
