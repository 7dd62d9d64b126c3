#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CArchiveEngine;

namespace engine {

// The plan of a pack with recovery disks, from the recovery layout: the
// piece size for which every file of every disk fits, the room kept beside
// piece 1, and the disks the archive takes.
struct RecoveryDiskPlan {
    std::string refusal; // empty when the archive can have its recovery disks
    std::uint64_t pieceSize = 0;
    std::uint64_t firstReserve = 0;
    std::uint64_t pieces = 0;
    std::uint64_t recoveryDisks = 0;
    std::uint64_t disks = 0; // pieces, recovery disks, and the description's own disk

    // From the engine's parameters before BeginPack (its piece size is the
    // disk size, its source the file packed): a source whose length cannot
    // be read is left to BeginPack (an empty refusal and no figures).
    static RecoveryDiskPlan For(const CArchiveEngine& engine, std::size_t recoveryDisks);
    // "pieces of 63,064 bytes, 7 disks in all (5 pieces and 2 recovery disks)".
    std::string Text() const;
};

} // namespace engine
