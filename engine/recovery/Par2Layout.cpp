/*
 * Works out how a file is cut into pieces so that a recovery volume, with a slice as long as the
 * largest piece, still fits on a disk beside the description and checksum file. The lengths of the
 * index and checksum file grow with the number of pieces, which in turn depends on the room they
 * leave. Plan therefore assumes a count, derives a piece size from it and repeats with a higher
 * count until the assumption holds. A request that cannot be met comes back with its refusal text
 * set.
 */
#include "engine/recovery/Par2Layout.h"

#include "VeskVersion.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/PieceNames.h"
#include "engine/recovery/Par2Encoder.h"
#include "engine/recovery/Par2Packet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace recovery {
namespace {

// PAR 2.0 keeps its packets to multiples of 4 bytes: 10 becomes 12, and 12 stays.
std::uint64_t Padded(std::uint64_t n) {
    return (n + 3) / 4 * 4;
}

// cluster must not be 0, which Plan refuses beforehand. 4097 bytes in clusters of 4096 take 8192.
std::uint64_t RoundUp(std::uint64_t n, std::uint64_t cluster) {
    return (n + cluster - 1) / cluster * cluster;
}

// reserve is room given up in the first piece only, and must be less than pieceSize or the
// subtraction wraps. 1000 bytes in pieces of 300 with a reserve of 100 give 1 + (800 + 299) / 300
// = 4 pieces: 200, 300, 300 and 200.
std::uint64_t PieceCount(std::uint64_t fileSize, std::uint64_t pieceSize, std::uint64_t reserve) {
    if (reserve == 0)
        return (fileSize + pieceSize - 1) / pieceSize;
    const std::uint64_t first = pieceSize - reserve;
    return fileSize <= first ? 1 : 1 + (fileSize - first + pieceSize - 1) / pieceSize;
}

// The recovery packet's frame and exponent before its slice.
constexpr std::uint64_t kRecoveryPacketHead = Par2Packet::kHeaderSize + 4;

} // namespace

// Sums the packets that the index holds and each recovery volume repeats, with every piece counted
// as a file of one slice.
std::uint64_t Par2LayoutPlanner::CriticalPacketsLength(const std::string& descriptionName,
                                                       std::uint64_t pieces) {
    constexpr std::uint64_t header = Par2Packet::kHeaderSize;
    std::uint64_t bytes = header + 8 + 4 + 16 * pieces;          // main
    bytes += header + Padded(std::strlen(kVeskVersionText));     // creator
    bytes += pieces * (header + 16 + 20);                        // slice checksums, one slice
    bytes += pieces * (header + 16 + 16 + 16 + 8);               // file descriptions...
    const std::string base = engine::PieceBase(descriptionName); // ... and their names
    // Each name is padded by itself, so the lengths cannot be summed first and rounded once.
    for (std::uint64_t k = 1; k <= pieces; ++k)
        bytes +=
            Padded(base.size() + engine::FormatPieceNumber(static_cast<std::uint32_t>(k)).size());
    return bytes;
}

std::uint64_t Par2LayoutPlanner::ChecksumFileLength(const std::string& descriptionName,
                                                    const std::string& storedName,
                                                    std::uint64_t pieces, bool wholeFileChecksum) {
    std::uint64_t bytes = wholeFileChecksum ? engine::ChecksumFile::LineLength(storedName) : 0;
    const std::string base = engine::PieceBase(descriptionName);
    for (std::uint64_t k = 1; k <= pieces; ++k)
        bytes += engine::ChecksumFile::LineLength(
            base + engine::FormatPieceNumber(static_cast<std::uint32_t>(k)));
    return bytes;
}

Par2Layout Par2LayoutPlanner::Plan(const Par2LayoutRequest& request) {
    Par2Layout refused;
    const auto refuse = [&refused](std::string reason) {
        refused.refusal = std::move(reason);
        return refused;
    };
    if (request.recoveryCount == 0 || request.recoveryCount > Par2Encoder::kMaxRecoverySlices)
        return refuse(std::to_string(request.recoveryCount) +
                      " recovery disks asked for: from 1 to 3 are made, for with more PAR 2.0 "
                      "cannot rebuild every choice of lost disks");
    if (request.fileSize == 0 || request.diskSize == 0 || request.clusterSize == 0)
        return refuse("there is nothing to lay out: the file, the disk or the cluster is empty");
    const std::uint64_t cluster = request.clusterSize;
    // Only whole clusters count: 1000000 bytes in clusters of 4096 give 999424.
    const std::uint64_t disk = request.diskSize / cluster * cluster;
    if (disk == 0)
        return refuse("the disk size is smaller than one cluster");

    std::uint64_t pieces = (request.fileSize + disk - 1) / disk; // without any room kept
    // The starting count is a lower bound, since room kept for other files can only raise it, and
    // from there pieces only grows.
    for (int round = 0; round < 200; ++round) {
        if (pieces > Par2Encoder::kMaxInputSlices)
            return refuse("the archive would take " + engine::WithThousands(pieces) +
                          " pieces, and a PAR 2.0 recovery set takes at most 32,768: choose a "
                          "larger disk size");
        Par2Layout plan;
        plan.recoveryDisks = request.recoveryCount;
        plan.descriptionLength =
            request.format == DescriptionFormat::Binary
                ? request.storedName.size() + 11
                : CArchiveEngine::TextDescriptionLength(request.storedName, pieces);
        plan.checksumFileLength = ChecksumFileLength(request.descriptionName, request.storedName,
                                                     pieces, request.wholeFileChecksum);
        plan.indexLength = CriticalPacketsLength(request.descriptionName, pieces);
        // Each file fills whole clusters of its own, so each is rounded up separately. The test
        // below compares beside + cluster first, so that disk - beside cannot wrap.
        const std::uint64_t beside =
            RoundUp(plan.descriptionLength, cluster) + RoundUp(plan.checksumFileLength, cluster);
        // A recovery disk: the volume beside the description and checksums.
        if (beside + cluster > disk ||
            disk - beside < RoundUp(kRecoveryPacketHead + plan.indexLength + 4, cluster))
            return refuse("a disk of " + engine::WithThousands(request.diskSize) +
                          " bytes has no room for a recovery volume's packets for " +
                          engine::WithThousands(pieces) + " pieces: choose a larger disk size");
        // The test above left room for the packets and 4 bytes more, so the subtraction below
        // cannot wrap and pieceSize, by which PieceCount divides, is at least 4.
        const std::uint64_t volumeRoom = disk - beside; // whole clusters
        // Rounded down to a multiple of 4 so that padding the largest piece to a slice cannot take
        // it past pieceSize and the volume past its room.
        plan.pieceSize =
            std::min(disk, volumeRoom - kRecoveryPacketHead - plan.indexLength) / 4 * 4;
        const std::uint64_t descriptionDisk = beside + RoundUp(plan.indexLength, cluster);
        // With the description included, the first piece shrinks by the room of the three files
        // beside it. The test below also keeps PieceCount's pieceSize - reserve above 0.
        plan.firstReserve = request.includeDescription ? descriptionDisk : 0;
        if (plan.firstReserve >= plan.pieceSize || descriptionDisk > disk)
            return refuse("a disk of " + engine::WithThousands(request.diskSize) +
                          " bytes has no room for the description, the checksum file and the "
                          "recovery index beside a piece: choose a larger disk size");
        const std::uint64_t needed =
            PieceCount(request.fileSize, plan.pieceSize, plan.firstReserve);
        // More pieces than assumed need longer lists than were allowed for, so the sizes are
        // worked out again for the higher count.
        if (needed > pieces) {
            pieces = needed;
            continue;
        }
        // The figures for the count the plan gives (at most the one assumed,
        // whose files are the larger).
        plan.dataDisks = needed;
        if (needed < pieces) {
            plan.descriptionLength =
                request.format == DescriptionFormat::Binary
                    ? request.storedName.size() + 11
                    : CArchiveEngine::TextDescriptionLength(request.storedName, needed);
            plan.checksumFileLength = ChecksumFileLength(
                request.descriptionName, request.storedName, needed, request.wholeFileChecksum);
            plan.indexLength = CriticalPacketsLength(request.descriptionName, needed);
        }
        // With a pieceSize of 300, a reserve of 100 and a file of 450 bytes, first is 200, last
        // 250 and the slice 252. From three pieces on a middle one is full, so pieceSize is the
        // largest.
        const std::uint64_t first = std::min(request.fileSize, plan.pieceSize - plan.firstReserve);
        const std::uint64_t last =
            request.fileSize - first - (needed > 2 ? needed - 2 : 0) * plan.pieceSize;
        const std::uint64_t largest = needed == 1   ? first
                                      : needed == 2 ? std::max(first, last)
                                                    : plan.pieceSize;
        plan.sliceSize = Padded(largest);
        plan.volumeLength = kRecoveryPacketHead + plan.sliceSize + plan.indexLength;
        plan.descriptionDiskUse = RoundUp(plan.descriptionLength, cluster) +
                                  RoundUp(plan.checksumFileLength, cluster) +
                                  RoundUp(plan.indexLength, cluster);
        plan.recoveryDiskUse = RoundUp(plan.volumeLength, cluster) +
                               RoundUp(plan.descriptionLength, cluster) +
                               RoundUp(plan.checksumFileLength, cluster);
        return plan;
    }
    // Reached when each of the 200 rounds has raised the count.
    return refuse("no layout settles for this file and disk size");
}

} // namespace recovery
