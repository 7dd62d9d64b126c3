// Packing: piece sizes, the reserve, progress steps, buffers, and what a failure leaves.
#include "platform/FileError.h"
#include "tests/engine/AllocationRecorder.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

using testing_support::PatternBytes;
using Names = std::vector<std::string>;

// Tests here set the fields that BeginPack reads first, then begin, then call PackNextPiece until
// it returns something other than NextPiece, and last compare the engine's public fields with the
// files in the folder. That order matters: the reserve and the steps per piece are already fixed
// when BeginPack returns.
class PackingTest : public EngineTest {
protected:
    // A source of `length` bytes that reads as zeros and takes no room on the disk.
    void MakeSparse(const std::string& name, std::uint64_t length) {
        // MakeSparseFile gives back an empty string on success and the reason otherwise. A failed
        // ASSERT leaves this helper but not the calling test, which goes on to BeginPack and fails
        // there as well.
        ASSERT_EQ(testing_support::MakeSparseFile(At(name), length), "");
    }
};

// The source is an exact multiple of the piece size, the case where an engine that looks for the
// end too late would add an empty piece.
TEST_F(PackingTest, TwoPieceSizesWithoutTheReserveGiveTwoFullPieces) {
    const std::string source = PatternBytes(2000);
    Write("data.bin", source);
    m_engine.m_bIncludeDescription = 0;
    ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
    EXPECT_TRUE(m_engine.m_fileIn.IsOpen());
    EXPECT_EQ(m_engine.m_nSourceLength, 2000u);
    // 100 steps shared by 2000 / 1000 = 2 pieces.
    EXPECT_EQ(m_engine.m_nStepsPerPiece, 50);
    EXPECT_EQ(m_engine.m_nPieceCount, 0u);

    // The second piece takes the last byte, so its call must already answer Finished; a NextPiece
    // there would lead to a photos.003.
    EXPECT_EQ(PackRest(), NextPiecesThenFinished(2));
    EXPECT_EQ(Read("photos.001"), source.substr(0, 1000));
    EXPECT_EQ(Read("photos.002"), source.substr(1000));
    EXPECT_EQ(Listing(), (Names{"data.bin", "photos.001", "photos.002"})); // no empty third
    EXPECT_EQ(m_engine.m_pieces, (Names{"photos.001", "photos.002"}));
    EXPECT_EQ(m_engine.m_nBytesRead, 2000u);
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
}

// The description is to share the first disk, so its reserve comes out of the first piece and the
// later pieces keep the full size.
TEST_F(PackingTest, TheReserveMakesTheFirstPieceSmaller) {
    const std::string source = PatternBytes(2000);
    Write("report.doc", source);
    m_engine.m_nClusterSize = 512; // binary reserve 10 + 11 = 21, rounded to 512
    ASSERT_EQ(BeginPackInto("report.doc", 1000), EngineResult::Ok);
    EXPECT_EQ(m_engine.m_nDescriptionReserve, 512u);
    EXPECT_EQ(m_engine.m_nStepsPerPiece, 50); // from the two pieces the source needs alone

    // The first piece holds 1000 - 512 = 488 bytes. The 1512 left fill one piece of 1000 and a
    // last one of 512, so a source of two piece sizes takes three pieces.
    EXPECT_EQ(PackRest(), NextPiecesThenFinished(3));
    EXPECT_EQ(Read("photos.001"), source.substr(0, 488));
    EXPECT_EQ(Read("photos.002"), source.substr(488, 1000));
    EXPECT_EQ(Read("photos.003"), source.substr(1488));
    EXPECT_EQ(Read("photos.003").size(), 512u);
}

// Five bytes fit in the first piece with or without the reserve, so the setting must change
// neither the bytes nor the number of pieces.
TEST_F(PackingTest, ASourceSmallerThanTheFirstPieceGivesOnePiece) {
    m_engine.m_bReplaceExisting = 1; // the second round writes over the first
    for (std::uint8_t include : {0, 1}) {
        SCOPED_TRACE(int{include});
        Write("small.txt", "hello");
        m_engine.m_bIncludeDescription = include;
        ASSERT_EQ(BeginPackInto("small.txt", 1000), EngineResult::Ok);
        EXPECT_EQ(m_engine.m_nStepsPerPiece, 100);
        // The very first call reaches the end of the source, so NextPiece is not returned at all.
        EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
        EXPECT_EQ(Read("photos.001"), "hello");
        EXPECT_EQ(m_engine.m_pieces, Names{"photos.001"});
    }
}

// The reserve is a byte count raised to the next multiple of the cluster size. A count that is
// already a multiple stays: 21 with clusters of 7 is three clusters, while 21 with clusters of 16
// becomes 32.
TEST_F(PackingTest, ReserveIsRoundedUpToWholeClusters) {
    struct Case {
        DescriptionFormat format;
        std::uint64_t length;
        std::uint32_t pieceSize;
        std::uint32_t cluster;
        std::uint32_t reserve;
    };
    const auto B = DescriptionFormat::Binary;
    const auto T = DescriptionFormat::Text;
    // The text rows sit on both sides of a change in digits: 900 bytes in pieces of 100 make 9
    // pieces and 10 + 39 + 1 = 50, one byte more makes 10 pieces and 51. The last row combines
    // both rules: 951 bytes in pieces of 10 are 96 pieces, so 51, rounded up to two clusters of
    // 32.
    const Case cases[] = {
        // Binary: the stored name "report.doc" plus 11 = 21.
        {B, 100, 1000, 512, 512},
        {B, 100, 1000, 16, 32},
        {B, 100, 1000, 1, 21},
        {B, 100, 1000, 7, 21},
        {B, 100, 1000, 21, 21},
        {B, 100, 1000, 22, 22},
        // Text: the description as written, the name plus 39 plus the count's
        // digits; without the reserve asked for, the count is the source's.
        {T, 100, 1000, 512, 512},
        {T, 100, 1000, 1, 50},
        {T, 100, 1000, 16, 64},
        {T, 900, 100, 1, 50}, // 9 pieces
        {T, 901, 100, 1, 51}, // 10 pieces
        {T, 990, 10, 1, 51},  // 99 pieces
        {T, 991, 10, 1, 52},  // 100 pieces
        {T, 5000, 10, 1, 52}, // 500 pieces
        {T, 10000, 1, 1, 54}, // 10,000 pieces
        {T, 951, 10, 32, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " length " << c.length
                                        << " piece " << c.pieceSize << " cluster " << c.cluster);
        // Nothing is packed in this test, so the source needs a length but no contents.
        MakeSparse("report.doc", c.length);
        m_engine.m_nFormat = c.format;
        m_engine.m_nClusterSize = c.cluster;
        // The reserve is worked out and stored even when it is not asked for; the setting decides
        // whether the first piece gives way to it.
        m_engine.m_bIncludeDescription = 0;
        ASSERT_EQ(BeginPackInto("report.doc", c.pieceSize), EngineResult::Ok);
        EXPECT_EQ(m_engine.m_nDescriptionReserve, c.reserve);
        EXPECT_EQ(m_engine.m_nPieceCount, 0u); // the estimate is not kept
        EXPECT_EQ(m_engine.m_strStoredName, "report.doc");
        // A successful BeginPack leaves the source open, and the next round makes a new file under
        // the same name.
        m_engine.CloseSource();
    }
}

// With a cluster of one byte, disk 1 holds the first piece and the text
// description exactly: what is kept is what the description takes, whatever
// number of digits its count has.
TEST_F(PackingTest, TheTextDescriptionFitsOnDiskOneBesideTheFirstPieceAtClusterSizeOne) {
    // Names of 1, 10 and 64 bytes, since the name's length goes straight into the size of the
    // description.
    const std::string names[] = {"n", "photos.jpg", std::string(60, 'v') + ".tar"};
    const std::uint32_t sizes[] = {150, 1000};
    // Counts where the number of digits changes. The reserve and the count depend on each other: a
    // longer description shrinks the first piece, which can call for one more piece, which can add
    // a digit.
    const std::int64_t pieces[] = {1, 9, 10, 99, 100};
    // These put the source just under or just over whole pieces. With 9 * 1000 - 60 = 8940 bytes,
    // the 10-byte name needs 50 and the nine pieces still suffice. The 64-byte name needs over
    // 100, so a tenth piece is called for and the count gains its second digit.
    const std::int64_t deltas[] = {-60, -2, 3};
    int run = 0;
    int full = 0;
    for (const std::uint8_t checksums : {0, 1}) {
        for (const std::string& name : names) {
            for (const std::uint32_t size : sizes) {
                for (const std::int64_t k : pieces) {
                    for (const std::int64_t delta : deltas) {
                        const std::int64_t length = k * size + delta;
                        if (length < 1) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message()
                                     << "name " << name.size() << " bytes, disk " << size
                                     << ", source " << length << ", checksums " << int(checksums));
                        // A folder for each run keeps its piece files apart from those of earlier
                        // runs. The run number also seeds the pattern, so the contents differ
                        // between runs.
                        const std::string disk = "disk" + std::to_string(++run);
                        MakeFolder(disk);
                        Write(name, PatternBytes(static_cast<std::size_t>(length), run));
                        m_engine.m_nFormat = DescriptionFormat::Text;
                        m_engine.m_nClusterSize = 1;
                        m_engine.m_bIncludeDescription = 1;
                        m_engine.m_bWriteChecksums = checksums;
                        const EngineResult begun = m_engine.BeginPack(
                            At(name), name, At(disk + "/photos.vsk"), "photos.vsk", size);
                        // Small disks with long names or checksums may leave no room for a first
                        // piece. Such a refusal is a valid outcome here, and the source must keep
                        // its length.
                        if (begun == EngineResult::PieceTooSmall ||
                            begun == EngineResult::ChecksumsDoNotFit) {
                            // No room beside the first piece at this size; nothing is written.
                            EXPECT_EQ(testing_support::ReadBytes(At(name)).size(),
                                      static_cast<std::size_t>(length));
                            continue;
                        }
                        ASSERT_EQ(begun, EngineResult::Ok);
                        ASSERT_EQ(PackRest().back(), EngineResult::Finished);
                        // The description comes last because it states the piece count, which is
                        // checked below against m_nPieceCount.
                        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);

                        const auto bytes = [&](const std::string& file) {
                            return static_cast<std::uint64_t>(
                                std::filesystem::file_size(At(disk + "/" + file)));
                        };
                        const std::uint32_t count = m_engine.m_nPieceCount;
                        // What shares the first disk: the first piece, the description and, when
                        // asked for, the checksum file.
                        std::uint64_t disk1 = bytes("photos.001") + bytes("photos.vsk");
                        if (checksums) {
                            disk1 += bytes("photos.vsk.sha256");
                        }
                        // An upper bound is the rule for any run; a source that ends within the
                        // first piece leaves part of the disk unused.
                        EXPECT_LE(disk1, size);
                        // From the second piece on a disk holds nothing but its piece, so each may
                        // take the whole size.
                        for (std::uint32_t i = 2; i <= count; ++i) {
                            const std::string piece = m_engine.PackPieceName(i);
                            EXPECT_LE(bytes(piece), size) << piece;
                        }
                        const std::string written = Read(disk + "/photos.vsk");
                        EXPECT_NE(written.find("\r\nFiles=" + std::to_string(count) + "\r\n"),
                                  std::string::npos)
                            << written;
                        // With a second piece the first one was filled up to the reserve, so disk
                        // 1 must come out exactly full. With checksums only the upper bound above
                        // is tested.
                        if (count > 1 && !checksums) {
                            // Not a byte more is kept than the description takes.
                            EXPECT_EQ(disk1, size);
                            ++full;
                        }
                    }
                }
            }
        }
    }
    // Keeps the test from passing emptily: if most runs were refused or ended in one piece, the
    // exact comparison would hardly have been made. There are 3 * 2 * 5 * 3 = 90 runs without
    // checksums that could reach it.
    EXPECT_GT(full, 20);
}

// The steps are 100 divided by the piece count with the fraction dropped: 100 / 3 gives 33, 100 /
// 7 gives 14, and from 101 pieces on the result is 0, which code using the field must be ready
// for.
TEST_F(PackingTest, StepsPerPieceComeFromThePieceCount) {
    const std::pair<std::uint64_t, std::int32_t> cases[] = {
        {1, 100}, {2, 50}, {3, 33}, {7, 14}, {100, 1}, {101, 0}, {65535, 0},
    };
    for (auto [pieces, steps] : cases) {
        SCOPED_TRACE(pieces);
        // With pieces of one byte the length of the source is the piece count.
        MakeSparse("data.bin", pieces);
        m_engine.m_bIncludeDescription = 0;
        ASSERT_EQ(BeginPackInto("data.bin", 1), EngineResult::Ok);
        EXPECT_EQ(m_engine.m_nStepsPerPiece, steps);
        m_engine.CloseSource();
    }
}

// The buffer limit may change how many reads a piece takes, but not where the pieces are cut.
TEST_F(PackingTest, PiecesLargerThanTheBufferLimitAreFilledInSeveralReads) {
    struct Case {
        std::uint8_t include;
        std::uint32_t bufferLimit;
        std::vector<std::size_t> pieceLengths;
    };
    // The lengths in each row add up to 2500. With the reserve the first piece gives up 512 bytes,
    // which move to the end: 488 + 1000 + 1000 leaves 12 for a fourth piece.
    const Case cases[] = {
        {0, 100, {1000, 1000, 500}},     {0, 333, {1000, 1000, 500}},
        {0, 1000, {1000, 1000, 500}},    {0, 4096, {1000, 1000, 500}},
        {1, 100, {488, 1000, 1000, 12}}, // reserve of 512 on the first disk
        {1, 1, {488, 1000, 1000, 12}},
    };
    const std::string source = PatternBytes(2500, 7);
    Write("report.doc", source);
    m_engine.m_bReplaceExisting = 1; // each case writes over the one before
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.include} << " limit " << c.bufferLimit);
        // Made anew in each round, so that the sizes compared at the end belong to this case
        // alone.
        AllocationRecorder allocations;
        m_engine.m_bIncludeDescription = c.include;
        m_engine.m_nBufferLimit = c.bufferLimit;
        ASSERT_EQ(BeginPackInto("report.doc", 1000), EngineResult::Ok);
        // At a limit of 100 the buffer has 101 bytes, so a piece of 1000 needs at least ten reads;
        // they must go into the same piece file without a NextPiece in between.
        EXPECT_EQ(PackRest(), NextPiecesThenFinished(c.pieceLengths.size()));
        std::string joined;
        for (std::size_t i = 0; i < c.pieceLengths.size(); ++i) {
            std::string piece = Read(m_engine.m_pieces.at(i));
            EXPECT_EQ(piece.size(), c.pieceLengths[i]) << i;
            joined += piece;
        }
        // Joining the pieces shows that no byte is lost or repeated where a read or a piece ends.
        EXPECT_EQ(joined, source);
        // One buffer per piece: the smaller of the piece size and the limit, plus one.
        EXPECT_EQ(
            allocations.Sizes(),
            std::vector<std::size_t>(c.pieceLengths.size(), std::min(1000u, c.bufferLimit) + 1));
    }
}

// The length is measured in BeginPack, so a source cut short afterwards shows only when a later
// read comes up short of it.
TEST_F(PackingTest, ASourceThatShrinksEndsWithUnexpectedEndAndKeepsEarlierPieces) {
    struct Case {
        off_t shrinkTo;
        Names files;
        std::string secondPiece;
    };
    const std::string source = PatternBytes(3000, 3);
    const Case cases[] = {
        {1500, {"data.bin", "photos.001"}, ""}, // the cut piece is removed, not left short
        {1000, {"data.bin", "photos.001"}, ""}, // nothing read: no piece file is created
    };
    m_engine.m_bReplaceExisting = 1; // the second round writes over the first
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shrinkTo);
        // The folder listing is compared below, so a second piece from an earlier round must not
        // be there. Removing a file that does not exist is no error.
        std::filesystem::remove(At("photos.002"));
        Write("data.bin", source);
        m_engine.m_bIncludeDescription = 0;
        // Smaller than the piece, so with 1500 bytes left the second piece has already taken in
        // some data when the source ends: the failure comes in the middle of a piece.
        m_engine.m_nBufferLimit = 300;
        ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
        ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
        SetLength("data.bin", c.shrinkTo);

        EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::UnexpectedEnd);
        EXPECT_EQ(Listing(), c.files);
        EXPECT_EQ(Read("photos.001"), source.substr(0, 1000));
        if (!c.secondPiece.empty()) {
            EXPECT_EQ(Read("photos.002"), c.secondPiece);
        }
        EXPECT_EQ(m_engine.m_pieces, Names{"photos.001"}); // the cut piece is not listed
        // Bytes read for the piece that was given up still count: 1500 in the first case, although
        // only 1000 are kept in a file.
        EXPECT_EQ(m_engine.m_nBytesRead, static_cast<std::uint64_t>(c.shrinkTo));
        // UnexpectedEnd closes the output but not the source; the caller has to call CloseSource.
        EXPECT_TRUE(m_engine.m_fileIn.IsOpen());
        EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
        m_engine.CloseSource();
        EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    }
}

// The buffer is asked for before the source is read or a piece file is created, so running out of
// memory leaves the folder as it was.
TEST_F(PackingTest, NoMemoryReadsNothingAndTheBufferNeverExceedsTheLimit) {
    Write("data.bin", PatternBytes(5000));
    // One limit below the piece size, one equal to it and one far above: the requests are 101,
    // 1001 and 1001 bytes.
    for (std::uint32_t limit : {100u, 1000u, 2079152u}) {
        SCOPED_TRACE(limit);
        // The recorder notes the size asked for and makes the allocation fail, so a single entry
        // also shows that no smaller buffer is tried afterwards.
        AllocationRecorder allocations(/*fail=*/true);
        m_engine.m_nBufferLimit = limit;
        ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
        EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NoMemory);
        EXPECT_EQ(allocations.Sizes(), std::vector<std::size_t>{std::min(limit, 1000u) + 1});
        EXPECT_EQ(m_engine.m_nBytesRead, 0u);
        EXPECT_TRUE(m_engine.m_pieces.empty());
        EXPECT_TRUE(m_engine.m_fileIn.IsOpen());
        EXPECT_EQ(Listing(), Names{"data.bin"});
        // NoMemory leaves the source open, and the next round begins with the same file.
        m_engine.CloseSource();
    }
}

TEST_F(PackingTest, APieceThatCannotBeCreatedIsCreateFailedWithTheReason) {
    // The disk was taken out after the first piece: its folder is gone.
    MakeFolder("disk");
    Write("data.bin", PatternBytes(2500));
    m_engine.m_bIncludeDescription = 0;
    m_engine.m_nBufferLimit = 400;
    ASSERT_EQ(
        m_engine.BeginPack(At("data.bin"), "data.bin", At("disk/photos.vsk"), "photos.vsk", 1000),
        EngineResult::Ok);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // Renaming rather than deleting takes the path away while the first piece stays intact in the
    // moved folder.
    std::filesystem::rename(At("disk"), At("taken-out"));
    // A piece that cannot be created is reported as a result with path and reason in the engine's
    // fields, unlike a write that fails later, which throws platform::FileError.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::CreateFailed);
    EXPECT_EQ(m_engine.m_strFailurePath, At("disk/photos.002"));
    EXPECT_EQ(m_engine.m_strFailureReason, testing_support::MissingFolderReason());
    EXPECT_EQ(m_engine.m_nBytesRead, 1000u); // nothing is read for a piece with nowhere to go
    EXPECT_EQ(m_engine.m_pieces, Names{"photos.001"});
    // The source stays open after this failure, at the point where the first piece ended.
    EXPECT_TRUE(m_engine.m_fileIn.IsOpen());
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
}

// The source makes pieces of 40, 40 and 20 KiB. The first fits, and the second can be created but
// runs out of room while it is being written.
TEST_F(PackingTest, AFullDiskLeavesPackNextPieceAsFileErrorAndNoPartPiece) {
    testing_support::SmallDisk disk(64);
    // The small disk has to be mounted, which not every machine allows; the test is then skipped
    // with the reason.
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing_support::SmallDisk::kWhyNot;
    }
    const std::string source = PatternBytes(100 * 1024);
    Write("data.bin", source);
    m_engine.m_bIncludeDescription = 0;
    ASSERT_EQ(m_engine.BeginPack(At("data.bin"), "data.bin", disk / "photos.vsk", "photos.vsk",
                                 40 * 1024),
              EngineResult::Ok);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // Caught by hand rather than with EXPECT_THROW, because the path and the reason carried by the
    // error are checked too.
    try {
        m_engine.PackNextPiece();
        FAIL() << "the second piece went onto a disk with room for one and a half";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.Path(), disk / "photos.002");
        EXPECT_EQ(error.Reason(), "No space left on device");
    }
    EXPECT_EQ(m_engine.m_pieces, Names{"photos.001"});
    // The exception leaves the run unfinished, and AbandonRun ends it. The checks below describe
    // the state after this call, with the source closed as well.
    m_engine.AbandonRun();
    // The whole first piece stays; nothing of the second is left under any name.
    EXPECT_EQ(testing_support::ReadBytes(disk / "photos.001"), source.substr(0, 40 * 1024));
    // Counting the directory entries also finds a leftover under a name the test does not know.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
}

TEST_F(PackingTest, PiecesAreNamedByTheReadingRule) {
    struct Case {
        std::string descriptionName;
        Names files;
    };
    // The last extension gives way to the piece number, whatever its length; a name without one
    // gets the number appended. Only the last is replaced, so backup.tar.vsk keeps its .tar.
    const Case cases[] = {
        {"photos.vsk", {"photos.001", "photos.002"}},
        {"photos", {"photos.001", "photos.002"}},
        {"photos.v", {"photos.001", "photos.002"}},
        {"backup.tar.vsk", {"backup.tar.001", "backup.tar.002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptionName);
        // Three of the cases produce the same piece names, so each gets a folder of its own.
        testing_support::TempDir dir;
        testing_support::WriteBytes(dir / "data.bin", PatternBytes(1500));
        CArchiveEngine packer;
        packer.m_bIncludeDescription = 0;
        ASSERT_EQ(packer.BeginPack(dir / "data.bin", "data.bin", dir / c.descriptionName,
                                   c.descriptionName, 1000),
                  EngineResult::Ok);
        ASSERT_EQ(packer.PackNextPiece(), EngineResult::NextPiece);
        ASSERT_EQ(packer.PackNextPiece(), EngineResult::Finished);
        ASSERT_EQ(packer.WriteDescription(), EngineResult::Ok);
        EXPECT_EQ(packer.m_pieces, c.files);
        for (const auto& name : c.files) {
            EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
        }

        // Whatever the name, the archive reads back with the same pieces.
        CArchiveEngine reader;
        // Set before reading, as the reader has to arrive at the piece names without having seen
        // the packer's list.
        reader.m_strDescriptionName = c.descriptionName;
        ASSERT_EQ(reader.ReadDescription(dir / c.descriptionName), EngineResult::Ok);
        EXPECT_EQ(reader.m_pieces, c.files);
    }
}

// The length is 4294967306, which a 32-bit field would cut down to 10. The later rows also find
// the greatest piece count allowed, 65,535.
TEST_F(PackingTest, SourcesOfFourGibibytesAndMoreAreMeasuredWhole) {
    const std::uint64_t length = (std::uint64_t{1} << 32) + 10;
    const std::string whyNot = testing_support::MakeSparseFile(At("huge.img"), length);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    struct Case {
        std::uint32_t pieceSize;
        EngineResult result;
        std::int32_t steps;
    };
    // At 65538 bytes a piece, 65,534 pieces hold 4294967292, so a last one of 14 bytes makes
    // 65,535. At 65537, that many pieces hold 4294967295, which is 11 bytes short, and the piece
    // too many is refused.
    const Case cases[] = {
        {4294967295u, EngineResult::Ok, 50},     // 2 pieces, the second of 11 bytes
        {2147483648u, EngineResult::Ok, 33},     // 3 pieces
        {65538, EngineResult::Ok, 0},            // 65,535 pieces
        {65537, EngineResult::TooManyPieces, 0}, // 65,536 pieces
        {65536, EngineResult::TooManyPieces, 0}, // 65,537 pieces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieceSize);
        m_engine.m_bIncludeDescription = 0;
        EXPECT_EQ(BeginPackInto("huge.img", c.pieceSize), c.result);
        // The measured length is stored even when the piece count is refused.
        EXPECT_EQ(m_engine.m_nSourceLength, length);
        if (c.result == EngineResult::Ok) {
            EXPECT_EQ(m_engine.m_nStepsPerPiece, c.steps);
        }
        m_engine.CloseSource();
    }

    // The text reserve counts the pieces of the whole file: 65,535 of them.
    m_engine.m_nFormat = DescriptionFormat::Text;
    m_engine.m_nClusterSize = 1;
    ASSERT_EQ(BeginPackInto("huge.img", 65538), EngineResult::Ok);
    // The name huge.img has 8 bytes and 65,535 has 5 digits, which makes 52; a cluster of one byte
    // adds no rounding.
    EXPECT_EQ(m_engine.m_nDescriptionReserve, 8u + 39 + 5);

    // The first piece is a whole piece, and the run goes on after it.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.m_nBytesRead, 65538u);
    EXPECT_EQ(Read("photos.001"), std::string(65538, '\0'));
    m_engine.CloseSource();
}
