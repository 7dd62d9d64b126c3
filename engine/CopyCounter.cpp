/*
 * Keeps one progress record behind a mutex, written by the copying side and handed out by value,
 * so the figures derived from a copy need no lock. A run starts with Restart, each piece with
 * BeginPiece, and Set or Add then moves the byte count. The derived figures guard against a zero
 * length or total.
 */
#include "engine/CopyCounter.h"

#include <algorithm>

namespace engine {

std::uint32_t CopyCounter::Reading::PiecesDone() const {
    // The length test keeps a fresh reading, where 0 >= 0 + 0 would hold, from counting a piece as
    // done.
    const bool whole = pieceLength > 0 && bytes >= pieceStart + pieceLength;
    return std::min(pieces, piece + (whole ? 1u : 0u));
}

double CopyCounter::Reading::Fraction() const {
    double fraction = 0.0;
    if (totalBytes > 0) {
        fraction = static_cast<double>(bytes) / static_cast<double>(totalBytes);
    } else if (pieces > 0) {
        double part = 0.0;
        // Unsigned subtraction would wrap if bytes lay before pieceStart. With 4 pieces, piece 1
        // and half its bytes in, the result is 1.5 / 4 = 0.375.
        if (pieceLength > 0 && bytes > pieceStart) {
            part = static_cast<double>(bytes - pieceStart) / static_cast<double>(pieceLength);
        }
        fraction = (piece + std::min(part, 1.0)) / pieces;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

std::uint64_t CopyCounter::Reading::EstimatedTotal() const {
    if (totalBytes > 0) {
        return totalBytes;
    }
    if (pieceLength == 0 || piece >= pieces) {
        return bytes;
    }
    // The check above keeps pieces - piece - 1 from wrapping, and the cast makes the product 64
    // bits wide.
    const std::uint64_t toCome = static_cast<std::uint64_t>(pieces - piece - 1) * pieceLength;
    return std::max(bytes, pieceStart + pieceLength + toCome);
}

void CopyCounter::Restart(std::uint64_t totalBytes, std::uint32_t pieces) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reading = Reading();
    m_reading.totalBytes = totalBytes;
    m_reading.pieces = pieces;
}

void CopyCounter::BeginPiece(std::uint32_t index, std::uint64_t bytes, std::uint64_t length) {
    // One lock spans all four fields, so Read never pairs a new index with the old start.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reading.piece = index;
    m_reading.pieceStart = bytes;
    m_reading.pieceLength = length;
    m_reading.bytes = bytes;
}

void CopyCounter::Set(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reading.bytes = bytes;
}

void CopyCounter::Add(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reading.bytes += bytes;
}

CopyCounter::Reading CopyCounter::Read() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reading;
}

} // namespace engine
