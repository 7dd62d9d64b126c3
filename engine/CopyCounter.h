#pragma once

#include <cstdint>
#include <mutex>

namespace engine {

// How far a packing or unpacking run has got, advanced by the copy chunk by
// chunk and read from any thread while a piece is copied: a front end's timer
// on the interface thread, or a ticker thread beside a copy that runs in place.
// A reading is whole: the bytes never lie outside the piece it names.
class CopyCounter {
public:
    struct Reading {
        std::uint64_t bytes = 0;       // copied in the run so far
        std::uint64_t totalBytes = 0;  // of the whole run; 0 while unknown (unpacking)
        std::uint32_t pieces = 0;      // of the archive
        std::uint32_t piece = 0;       // index of the piece being copied, or copied last
        std::uint64_t pieceStart = 0;  // the run's bytes before that piece
        std::uint64_t pieceLength = 0; // the bytes of that piece

        // The pieces complete: those before piece, and piece once all its bytes are in.
        std::uint32_t PiecesDone() const;
        // From 0 to 1: the bytes of the total where it is known, else the
        // pieces done and the part copied of the piece in hand.
        double Fraction() const;
        // The run's bytes as far as they can be told: the total, or while
        // unpacking, the bytes so far with the pieces still to come taken at
        // the length of the one in hand (all between the first and the last
        // are as long as the second; the last is shorter). 0 before any piece.
        std::uint64_t EstimatedTotal() const;
    };

    // A run begins: totalBytes (0 when it is known only at the end) in pieces.
    void Restart(std::uint64_t totalBytes, std::uint32_t pieces);
    // Piece index begins after bytes of the run and holds length bytes.
    void BeginPiece(std::uint32_t index, std::uint64_t bytes, std::uint64_t length);
    // The run has copied bytes so far; also back to a piece's start when the
    // piece was given up.
    void Set(std::uint64_t bytes);
    void Add(std::uint64_t bytes);
    Reading Read() const;

private:
    mutable std::mutex m_mutex;
    Reading m_reading;
};

} // namespace engine
