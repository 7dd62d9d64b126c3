#pragma once

#include "engine/ArchiveEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace recovery {

// How an archive with recovery disks is laid out so that every file on every
// disk fits the disk, each file rounded up to whole clusters:
// - data disk k holds piece k; the description's disk (the first, when the
//   description goes beside the first piece) also holds the description, the
//   checksum file and the set's index (photos.vsk.par2);
// - recovery disk r holds the volume photos.vsk.volR+1.par2 (one recovery
//   slice as long as a piece, and the set's critical packets) with the
//   description and the checksum file beside it.
// One slice per piece: a lost disk is then one lost slice, and N recovery
// slices rebuild any N lost disks. The pieces are made smaller than the disk
// by the room the volume's packets take; the piece count and those packets
// grow together, so the plan is worked out until the count holds.
struct Par2LayoutRequest {
    std::uint64_t fileSize = 0;
    std::uint64_t diskSize = 0;
    std::uint64_t clusterSize = 512;
    std::size_t recoveryCount = 1;
    DescriptionFormat format = DescriptionFormat::Binary;
    std::string descriptionName = "archive.vsk"; // names the pieces and the set
    std::string storedName = "file";             // the split file's name
    bool includeDescription = true;
    bool wholeFileChecksum = false;
};

struct Par2Layout {
    // Empty when the archive can be laid out; otherwise why not, and every
    // figure below is 0.
    std::string refusal;
    std::uint64_t pieceSize = 0;     // every piece but the first and the last
    std::uint64_t firstReserve = 0;  // the room kept beside the first piece
    std::uint64_t sliceSize = 0;     // the recovery set's slice size
    std::uint64_t dataDisks = 0;     // the pieces, one per disk
    std::uint64_t recoveryDisks = 0; // one recovery volume each
    // The files' lengths in bytes.
    std::uint64_t descriptionLength = 0;
    std::uint64_t checksumFileLength = 0;
    std::uint64_t indexLength = 0;  // photos.vsk.par2
    std::uint64_t volumeLength = 0; // each photos.vsk.volR+1.par2
    // The bytes each disk's files take rounded to clusters: the description's
    // disk and a recovery disk (data disks take at most roundUp(pieceSize)).
    std::uint64_t descriptionDiskUse = 0;
    std::uint64_t recoveryDiskUse = 0;

    bool Refused() const { return !refusal.empty(); }
};

class Par2LayoutPlanner {
public:
    // The largest piece size for which every disk holds its files, the piece
    // count and the set's figures; refused (with the reason) for a recovery
    // count outside 1 to 3, more than 32,768 pieces, or a disk too small
    // for a volume's packets.
    static Par2Layout Plan(const Par2LayoutRequest& request);

    // The bytes the set's critical packets take (main, a file description and
    // slice checksums for each piece, creator) for pieces named as the
    // archive's, one slice each.
    static std::uint64_t CriticalPacketsLength(const std::string& descriptionName,
                                               std::uint64_t pieces);
    // The bytes of the checksum file of pieces named after descriptionName.
    static std::uint64_t ChecksumFileLength(const std::string& descriptionName,
                                            const std::string& storedName, std::uint64_t pieces,
                                            bool wholeFileChecksum);
};

} // namespace recovery
