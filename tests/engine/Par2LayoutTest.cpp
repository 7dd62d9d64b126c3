/*
 * Works out again by hand what the planner promises for an archive spread over disks with PAR 2.0
 * recovery data. The first test cuts the pieces and adds up the files' lengths from a plan, so
 * that a reserve that is too small shows as a disk overfilled. Two more bound the room lost on
 * Zip-size disks and pin the refusals. The last writes real sets with Par2SetWriter, which ties
 * the lengths the planner predicts to files on disk.
 */
#include "engine/recovery/Par2Layout.h"
#include "engine/ChecksumFile.h"
#include "engine/PieceNames.h"
#include "engine/recovery/Par2SetWriter.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace recovery;

namespace {

// Gives the bytes a file of n bytes takes up in whole clusters: 513 in clusters of 512 is (513 +
// 511) / 512 = 2 clusters, so 1024, while 512 stays 512 and 0 stays 0. The cluster must not be 0.
std::uint64_t RoundUp(std::uint64_t n, std::uint64_t cluster) {
    return (n + cluster - 1) / cluster * cluster;
}

// A request's inputs and, where it can be told beforehand, the piece count. With include the
// description, checksum file and index share the first data disk; without it they need a disk of
// their own.
struct LayoutCase {
    std::uint64_t fileSize;
    std::uint64_t diskSize;
    std::uint64_t cluster;
    std::size_t recovery;
    DescriptionFormat format;
    bool include;
    std::uint64_t pieces; // the count expected, 0 when not checked
};

constexpr std::uint64_t kFloppy = CArchiveEngine::kFloppyDiskSize;
constexpr std::uint64_t kZip = CArchiveEngine::kZipDiskSize;
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Every disk's files, each rounded up to clusters, fit the disk; the pieces
// add up to the file; the set stays within what PAR 2.0 takes.
TEST(Par2LayoutTest, EveryFileOnEveryDiskFitsItsDisk) {
    // A file of exactly one Zip disk takes 2 pieces even with its description apart: a recovery
    // disk must hold a slice as long as the largest piece and the packets too, so no piece can
    // fill a disk. 5,000,000,000 bytes on disks of 700,000,000 are 7.14 disks, so 8 pieces.
    const std::vector<LayoutCase> cases = {
        {kGiB, kFloppy, 512, 1, DescriptionFormat::Binary, true, 0},
        {kGiB, kFloppy, 512, 3, DescriptionFormat::Text, true, 0},
        {kGiB, kFloppy, 4096, 2, DescriptionFormat::Binary, false, 0},
        {kGiB, kZip, 512, 1, DescriptionFormat::Binary, true, 11},
        {kGiB, kZip, 32768, 3, DescriptionFormat::Text, true, 11},
        {100 * kZip, kZip, 512, 2, DescriptionFormat::Text, true, 101},
        {100 * kZip, kZip, 512, 1, DescriptionFormat::Binary, false, 101},
        {kZip, kZip, 512, 1, DescriptionFormat::Binary, false, 2},
        {1000, kFloppy, 512, 1, DescriptionFormat::Text, true, 1},
        {1001, 2048, 1, 2, DescriptionFormat::Binary, true, 0},
        {5'000'000'000ull, 700'000'000, 2048, 3, DescriptionFormat::Binary, true, 8},
        {30 * kGiB, 4'294'967'295ull, 4096, 1, DescriptionFormat::Text, true, 8},
        {999'999, 100'000, 1000, 3, DescriptionFormat::Text, false, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " on " + std::to_string(c.diskSize) + "/" +
                     std::to_string(c.cluster) + " N=" + std::to_string(c.recovery) +
                     (c.format == DescriptionFormat::Text ? " text" : " binary") +
                     (c.include ? " beside" : " apart"));
        Par2LayoutRequest request;
        request.fileSize = c.fileSize;
        request.diskSize = c.diskSize;
        request.clusterSize = c.cluster;
        request.recoveryCount = c.recovery;
        request.format = c.format;
        request.descriptionName = "photos.vsk";
        request.storedName = "photos.tar";
        request.includeDescription = c.include;
        const Par2Layout plan = Par2LayoutPlanner::Plan(request);
        ASSERT_FALSE(plan.Refused()) << plan.refusal;
        if (c.pieces != 0) {
            EXPECT_EQ(plan.dataDisks, c.pieces);
        }
        EXPECT_EQ(plan.recoveryDisks, c.recovery);

        // The pieces as the pack run cuts them.
        std::vector<std::uint64_t> pieces;
        // The first piece gives up firstReserve bytes when the description lies beside it, and the
        // last takes what is left. A pieceSize of 0 would keep this loop from ending, hence the
        // ASSERT on the refusal before it.
        std::uint64_t left = c.fileSize;
        for (std::uint64_t k = 1; left > 0; ++k) {
            const std::uint64_t capacity =
                k == 1 && c.include ? plan.pieceSize - plan.firstReserve : plan.pieceSize;
            pieces.push_back(std::min(left, capacity));
            left -= pieces.back();
        }
        ASSERT_EQ(pieces.size(), plan.dataDisks);
        std::uint64_t largest = 0;
        for (std::uint64_t piece : pieces)
            largest = std::max(largest, piece);
        // One slice covers a whole piece, and slices come in multiples of 4 bytes: a largest piece
        // of 1001 bytes gives (1001 + 3) / 4 * 4 = 1004.
        EXPECT_EQ(plan.sliceSize, (largest + 3) / 4 * 4);

        // The files' lengths from their own rules.
        const std::uint64_t description =
            c.format == DescriptionFormat::Binary
                ? request.storedName.size() + 11
                : CArchiveEngine::TextDescriptionLength(request.storedName, pieces.size());
        EXPECT_EQ(plan.descriptionLength, description);
        std::uint64_t checksums = 0;
        for (std::uint32_t k = 1; k <= pieces.size(); ++k)
            checksums += engine::ChecksumFile::LineLength("photos." + engine::FormatPieceNumber(k));
        EXPECT_EQ(plan.checksumFileLength, checksums);
        // A volume is one recovery packet, with 64 bytes of header, 4 of exponent and the slice,
        // and then the index's packets again.
        EXPECT_EQ(plan.volumeLength, 68 + plan.sliceSize + plan.indexLength);

        // Rounded file by file, for two files of one byte take two clusters, not one.
        const std::uint64_t beside = RoundUp(description, c.cluster) +
                                     RoundUp(checksums, c.cluster) +
                                     RoundUp(plan.indexLength, c.cluster);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::uint64_t use =
                RoundUp(pieces[k], c.cluster) + (k == 0 && c.include ? beside : 0);
            EXPECT_LE(use, c.diskSize) << "data disk " << k + 1;
        }
        if (!c.include) {
            EXPECT_LE(beside, c.diskSize) << "the description's disk";
        }
        EXPECT_EQ(plan.descriptionDiskUse, beside);
        const std::uint64_t recoveryDisk = RoundUp(plan.volumeLength, c.cluster) +
                                           RoundUp(description, c.cluster) +
                                           RoundUp(checksums, c.cluster);
        EXPECT_EQ(plan.recoveryDiskUse, recoveryDisk);
        EXPECT_LE(recoveryDisk, c.diskSize) << "a recovery disk";
        // Not much room left over on a recovery disk of a many-piece set.
        if (plan.dataDisks > 2) {
            // Two clusters and 4 bytes are the slack left to rounding. With one or two pieces the
            // file itself may be too small to fill a disk, as 1000 bytes on a floppy are, so the
            // bound is not asked there.
            EXPECT_GT(recoveryDisk + 2 * c.cluster + 4, c.diskSize);
        }
    }
}

// Zip-size archives of up to 100 pieces lose at most 0.1 % of each piece.
TEST(Par2LayoutTest, ZipSizePiecesLoseAtMostATenthOfAPercent) {
    for (std::uint64_t pieces : {1, 2, 10, 50, 99, 100})
        for (std::size_t n : {1, 3})
            for (DescriptionFormat format : {DescriptionFormat::Binary, DescriptionFormat::Text}) {
                Par2LayoutRequest request;
                // The last disk is left a third empty, which is more than the packets can cost:
                // 0.1 % of 100 pieces is a tenth of a disk.
                request.fileSize = pieces * kZip - kZip / 3;
                request.diskSize = kZip;
                request.recoveryCount = n;
                request.format = format;
                request.descriptionName = "a-rather-long-archive-name.vsk";
                request.storedName = "a-rather-long-archive-name.tar.gz";
                const Par2Layout plan = Par2LayoutPlanner::Plan(request);
                ASSERT_FALSE(plan.Refused()) << plan.refusal;
                // pieceSize is the room a disk offers, not the length of a piece of this file, so
                // the bound holds even for a single piece of two thirds of a disk.
                EXPECT_GE(plan.pieceSize * 1000, kZip * 999) << pieces << " pieces";
                EXPECT_LE(plan.dataDisks, pieces + 1);
            }
}

// The refusals come before anything is written, and say why.
TEST(Par2LayoutTest, RefusesWhatItCannotLayOut) {
    // One request serves the whole test: a field that a later step does not set keeps its value
    // from the step before.
    Par2LayoutRequest request;
    request.fileSize = kGiB;
    request.diskSize = kFloppy;
    request.recoveryCount = 4;
    Par2Layout plan = Par2LayoutPlanner::Plan(request);
    EXPECT_EQ(plan.refusal, "4 recovery disks asked for: from 1 to 3 are made, for with more "
                            "PAR 2.0 cannot rebuild every choice of lost disks");
    EXPECT_EQ(plan.pieceSize, 0u);
    request.recoveryCount = 0;
    EXPECT_TRUE(Par2LayoutPlanner::Plan(request).Refused());

    // 40,000 pieces of 100,000 bytes each.
    request.recoveryCount = 1;
    request.fileSize = 4'000'000'000ull;
    request.diskSize = 100'000;
    request.clusterSize = 1000;
    plan = Par2LayoutPlanner::Plan(request);
    EXPECT_EQ(plan.refusal, "the archive would take 40,000 pieces, and a PAR 2.0 recovery set "
                            "takes at most 32,768: choose a larger disk size");
    // Just inside the limit without recovery, outside once the packets take
    // their room.
    request.fileSize = 32768ull * 100'000'000;
    request.diskSize = 100'000'000;
    request.clusterSize = 1;
    plan = Par2LayoutPlanner::Plan(request);
    // The piece count in the message depends on the room the packets take, so just the words about
    // the limit are matched.
    EXPECT_NE(plan.refusal.find("a PAR 2.0 recovery set takes at most 32,768"), std::string::npos)
        << plan.refusal;

    // A disk too small for the packets of the pieces it would need.
    request.fileSize = 10'000'000;
    // 10,000,000 bytes on disks of 4096 need at least 2,442 pieces, and the packets describing
    // that many are far longer than one disk. Smaller pieces would only raise the count.
    request.diskSize = 4096;
    request.clusterSize = 512;
    plan = Par2LayoutPlanner::Plan(request);
    EXPECT_NE(plan.refusal.find("choose a larger disk size"), std::string::npos) << plan.refusal;
}

// The index the planner reckons with is the one the writer writes, and a
// volume is as long as it says.
TEST(Par2LayoutTest, PacketLengthsAreTheWrittenOnes) {
    testing_support::TempDir dir;
    for (std::size_t count : {1, 3, 12}) {
        std::vector<std::string> paths;
        for (std::uint32_t k = 1; k <= count; ++k) {
            paths.push_back(dir / ("archive." + engine::FormatPieceNumber(k)));
            // The pieces have 1003 bytes and the last one 1000, so the slice is 1004. With a count
            // of 1 the lone piece is also the last, and the slice is 1000.
            testing_support::WriteBytes(paths.back(),
                                        std::string(1000 + (k == count ? 0 : 3), 'x'));
        }
        Par2SetWriter writer("archive.vsk", paths, 2, 1);
        const std::vector<std::string> written = writer.Write(dir.Path());
        const std::uint64_t critical =
            Par2LayoutPlanner::CriticalPacketsLength("archive.vsk", count);
        EXPECT_EQ(std::filesystem::file_size(testing_support::PathOf(written[0])), critical);
        const std::uint64_t slice = count == 1 ? 1000 : 1004;
        EXPECT_EQ(std::filesystem::file_size(testing_support::PathOf(written[1])),
                  68 + slice + critical);
    }
}

} // namespace
