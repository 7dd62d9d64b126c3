#include "cli/Progress.h"

#include "cli/StandardStreams.h"

namespace {

constexpr int kBarWidth = 24;

std::string Mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

} // namespace

void Progress::Start(std::uint32_t totalPieces, std::uint64_t totalBytes) {
    m_totalPieces = totalPieces;
    m_totalBytes = totalBytes;
    m_start = std::chrono::steady_clock::now();
    Update(0, 0);
}

void Progress::Update(std::uint32_t piecesDone, std::uint64_t bytesDone) {
    if (!m_enabled) {
        return;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::string line = Format(piecesDone, m_totalPieces, bytesDone, m_totalBytes, seconds);
    StandardStreams::Write(m_out, "\r\033[K" + line);
    std::fflush(m_out);
    m_drawn = true;
}

void Progress::Clear() {
    if (m_drawn) {
        StandardStreams::Write(m_out, "\r\033[K");
        std::fflush(m_out);
        m_drawn = false;
    }
}

std::string Progress::Format(std::uint32_t piecesDone, std::uint32_t totalPieces,
                             std::uint64_t bytesDone, std::uint64_t totalBytes, double seconds) {
    int filled = 0;
    if (totalBytes > 0) {
        filled = static_cast<int>(static_cast<double>(bytesDone) * kBarWidth /
                                  static_cast<double>(totalBytes));
    } else if (totalPieces > 0) {
        filled = static_cast<int>(static_cast<std::uint64_t>(piecesDone) * kBarWidth / totalPieces);
    }
    filled = filled > kBarWidth ? kBarWidth : filled;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] ";
    // A source read to its end has no count before it: "3 pieces".
    line += std::to_string(piecesDone) +
            (totalPieces > 0 ? "/" + std::to_string(totalPieces) : std::string()) + " pieces  ";
    line += Mebibytes(bytesDone);
    if (totalBytes > 0) {
        line += " of " + Mebibytes(totalBytes);
    }
    if (seconds > 0.0) {
        line += "  " + Mebibytes(static_cast<std::uint64_t>(bytesDone / seconds)) + "/s";
    }
    return line;
}
