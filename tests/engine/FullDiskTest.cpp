// Small real disks that hold an earlier archive, run out of inodes, have no
// room left for the description, or go away in the middle of a piece.
#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

#include <atomic>
#include <chrono>
#include <thread>

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::SmallDisk;
using testing_support::WriteBytes;
using Names = std::vector<std::string>;

namespace {

constexpr std::uint32_t kMiB = 1024 * 1024;

Names NamesIn(const std::string& folder) {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class FullDiskTest : public EngineTest {
protected:
    // Packs source into description's folder in one run, the include flag clear.
    EngineResult PackWith(CArchiveEngine& engine, const std::string& source,
                          const std::string& description, std::uint32_t pieceSize) {
        Write("source.bin", source);
        engine.m_bIncludeDescription = 0;
        EngineResult result = engine.BeginPack(At("source.bin"), "source.bin", description,
                                               platform::FileNameOf(description), pieceSize);
        while (result == EngineResult::Ok || result == EngineResult::NextPiece) {
            result = engine.PackNextPiece();
        }
        return result == EngineResult::Finished ? engine.WriteDescription() : result;
    }

    // Joins the archive of description, each missing piece from folders in order.
    std::string Join(const std::string& description, const Names& folders = {}) {
        CArchiveEngine reader;
        reader.m_strDescriptionName = platform::FileNameOf(description);
        reader.m_bReplaceExisting = 1; // an earlier join
        EXPECT_EQ(reader.ReadDescription(description), EngineResult::Ok);
        EngineResult result = reader.BeginUnpack(At("joined.bin"));
        std::size_t next = 0;
        while (result == EngineResult::NextPiece ||
               (result == EngineResult::OpenFailed && next < folders.size())) {
            if (result == EngineResult::OpenFailed) {
                reader.m_strNextPieceDir = folders[next++];
            }
            result = reader.UnpackNextPiece();
        }
        EXPECT_EQ(result, EngineResult::Finished);
        return Read("joined.bin");
    }
};

// The floppy that held the earlier archive takes the new one: the old piece
// goes first once replacing is agreed, since both do not fit.
TEST_F(FullDiskTest, ReplacingTheArchiveOnAFullFloppyRemovesTheEarlierPieceFirst) {
    SmallDisk disk(1440);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    const std::string earlier = PatternBytes(kMiB, 1);
    const std::string later = PatternBytes(kMiB, 2);
    for (int prompting : {0, 1}) {
        SCOPED_TRACE(prompting);
        {
            CArchiveEngine first;
            first.m_bReplaceExisting = 1;
            ASSERT_EQ(PackWith(first, earlier, disk / "x.vsk", kMiB), EngineResult::Ok);
        }
        ASSERT_EQ(NamesIn(disk.Path()), (Names{"x.001", "x.vsk"}));
        CArchiveEngine engine;
        engine.m_bPromptEachPiece = prompting;
        engine.m_bCheckFreeSpace = 1;
        engine.m_bReplaceExisting = 1;
        EXPECT_EQ(PackWith(engine, later, disk / "x.vsk", kMiB), EngineResult::Ok);
        EXPECT_EQ(engine.m_removedEarlier, Names{disk / "x.001"});
        EXPECT_EQ(NamesIn(disk.Path()), (Names{"x.001", "x.vsk"}));
        EXPECT_TRUE(ReadBytes(disk / "x.001") == later);
        EXPECT_TRUE(Join(disk / "x.vsk") == later);
    }
}

// Without agreement nothing goes; and where the new piece does not fit even
// without the earlier one, the earlier archive stays whole.
TEST_F(FullDiskTest, AnEarlierArchiveStaysWholeUnlessReplacingItMakesRoom) {
    SmallDisk disk(1440);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    const std::string earlier = PatternBytes(kMiB, 1);
    {
        CArchiveEngine first;
        ASSERT_EQ(PackWith(first, earlier, disk / "x.vsk", kMiB), EngineResult::Ok);
    }
    const std::string description = ReadBytes(disk / "x.vsk");
    struct Case {
        int prompting;
        int replace;
        std::size_t length;
        EngineResult result;
    };
    const Case cases[] = {
        {1, 0, kMiB, EngineResult::ReplacesFile},
        {1, 1, kMiB + kMiB / 2, EngineResult::NoRoom},
        {0, 1, 2 * kMiB, EngineResult::NoRoom}, // the whole archive, without prompting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CArchiveEngine engine;
        engine.m_bPromptEachPiece = c.prompting;
        engine.m_bCheckFreeSpace = 1;
        engine.m_bReplaceExisting = c.replace;
        EXPECT_EQ(PackWith(engine, PatternBytes(c.length, 2), disk / "x.vsk", 2 * kMiB), c.result);
        engine.AbandonRun();
        EXPECT_TRUE(engine.m_removedEarlier.empty());
        EXPECT_EQ(NamesIn(disk.Path()), (Names{"x.001", "x.vsk"}));
        EXPECT_TRUE(ReadBytes(disk / "x.001") == earlier);
        EXPECT_EQ(ReadBytes(disk / "x.vsk"), description);
    }
}

// A disk with bytes to spare but no inode left: refused before a byte when
// the check is on; a create that fails for want of one is a full disk.
TEST_F(FullDiskTest, ADiskOutOfInodesIsAFullDisk) {
    SmallDisk first(64, 3); // its root folder and two files
    SmallDisk second(64);
    if (!first.Mounted() || !second.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    WriteBytes(first / "a", "a");
    WriteBytes(first / "b", "b");
    const auto space = platform::MountedVolumes::SpaceAt(first.Path());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->totalFiles, 3u);
    EXPECT_EQ(space->freeFiles, 0u);

    const std::string source = PatternBytes(10000, 3);
    Write("source.bin", source);
    m_engine.m_bIncludeDescription = 0;
    m_engine.m_bPromptEachPiece = 1;
    m_engine.m_bCheckFreeSpace = 1;
    ASSERT_EQ(m_engine.BeginPack(At("source.bin"), "source.bin", first / "photos.vsk", "photos.vsk",
                                 20000),
              EngineResult::Ok);
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NoRoom);
    EXPECT_EQ(m_engine.m_nFreeFiles, 0u);
    EXPECT_EQ(m_engine.m_nNeededFiles, 1u);
    EXPECT_GE(m_engine.m_nFreeBytes, m_engine.m_nNeededBytes); // bytes it has
    m_engine.m_bIgnoreFreeSpace = 1;                           // written all the same
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::DiskFull);
    EXPECT_EQ(m_engine.m_bDiskRemoved, 0);
    EXPECT_EQ(m_engine.m_strFailurePath, first / "photos.001");
    EXPECT_EQ(m_engine.m_strFailureReason, "No space left on device");
    EXPECT_EQ(m_engine.m_nBytesRead, 0u);
    EXPECT_EQ(NamesIn(first.Path()), (Names{"a", "b"}));
    m_engine.m_strNextPackDir = second.Path();
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
    EXPECT_TRUE(ReadBytes(second / "photos.001") == source);

    m_engine.AbandonRun(); // one run per archive: the first lets it go

    // Without prompting there is no other disk: the run fails, saying why.
    CArchiveEngine alone;
    alone.m_bIncludeDescription = 0;
    ASSERT_EQ(
        alone.BeginPack(At("source.bin"), "source.bin", first / "photos.vsk", "photos.vsk", 20000),
        EngineResult::Ok);
    EXPECT_EQ(alone.PackNextPiece(), EngineResult::CreateFailed);
    EXPECT_EQ(alone.m_strFailureReason, "No space left on device");
    EXPECT_EQ(NamesIn(first.Path()), (Names{"a", "b"}));
}

// The pieces fill the disk: whichever of the description and the checksum
// file finds no room, neither stays, and both go onto the next disk.
TEST_F(FullDiskTest, ADescriptionWithoutRoomGoesWithItsChecksumFileOntoAnotherDisk) {
    struct Case {
        std::size_t length; // of the source, in one piece of 4 KiB pages
        const char* failed;
    };
    const Case cases[] = {
        {4096, "photos.vsk"},        // the checksum file, written first, takes the last page
        {8192, "photos.vsk.sha256"}, // the piece does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        SmallDisk first(16); // four pages
        SmallDisk second(16);
        if (!first.Mounted() || !second.Mounted()) {
            GTEST_SKIP() << SmallDisk::kWhyNot;
        }
        WriteBytes(first / "filler", std::string(8192, 'f'));
        const std::string source = PatternBytes(c.length, 4);
        CArchiveEngine engine;
        engine.m_bPromptEachPiece = 1;
        engine.m_bWriteChecksums = 1;
        EXPECT_EQ(PackWith(engine, source, first / "photos.vsk", 8192), EngineResult::DiskFull);
        EXPECT_EQ(engine.m_strFailurePath, first / c.failed);
        EXPECT_EQ(engine.m_strFailureReason, "No space left on device");
        EXPECT_EQ(engine.m_bDiskRemoved, 0);
        EXPECT_FALSE(engine.m_fileDescription.IsOpen());
        EXPECT_EQ(NamesIn(first.Path()), (Names{"filler", "photos.001"}));
        engine.m_strNextPackDir = second.Path();
        EXPECT_EQ(engine.WriteDescription(), EngineResult::Ok);
        EXPECT_EQ(NamesIn(second.Path()), (Names{"photos.vsk", "photos.vsk.sha256"}));
        EXPECT_TRUE(Join(second / "photos.vsk", {first.Path()}) == source);
    }
}

// The disk goes away while a piece is written: unmounted (its files still
// open stay writable, their names are gone) or its folder removed. The
// partial piece is given up and the piece goes whole onto the next disk.
TEST_F(FullDiskTest, ADiskGoneMidPieceGivesThePieceWholeToTheNext) {
    for (const bool unmount : {true, false}) {
        SCOPED_TRACE(unmount ? "unmounted" : "folder removed");
        SmallDisk first(512);
        SmallDisk second(512);
        if (!first.Mounted() || !second.Mounted()) {
            GTEST_SKIP() << SmallDisk::kWhyNot;
        }
        const std::string folder = unmount ? first.Path() : first / "stick";
        if (!unmount) {
            std::filesystem::create_directory(folder);
        }
        const std::string source = PatternBytes(300 * 1024, 5);
        Write("source.bin", source);
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bPromptEachPiece = 1;
        m_engine.m_nBufferLimit = 4096;
        ASSERT_EQ(m_engine.BeginPack(At("source.bin"), "source.bin", folder + "/photos.vsk",
                                     "photos.vsk", 200 * 1024),
                  EngineResult::Ok);
        // Taken out once the piece's temporary is there and being written.
        std::atomic<bool> done{false};
        std::thread takeOut([&] {
            while (!done) {
                std::error_code ignored;
                for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                    if (entry.path().filename().string().rfind(".photos.001", 0) == 0 &&
                        entry.file_size(ignored) > 0) {
                        if (unmount) {
                            first.Unmount();
                        } else {
                            std::filesystem::remove_all(folder, ignored);
                        }
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        platform::File::SetDelayPerTransfer(1000);
        const EngineResult result = m_engine.PackNextPiece();
        platform::File::SetDelayPerTransfer(0);
        done = true;
        takeOut.join();
        ASSERT_EQ(result, EngineResult::DiskFull);
        EXPECT_EQ(m_engine.m_bDiskRemoved, 1);
        EXPECT_EQ(m_engine.m_strFailurePath, folder + "/photos.001");
        EXPECT_EQ(m_engine.m_nBytesRead, 0u);
        EXPECT_TRUE(m_engine.m_pieces.empty());
        EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(folder + "/photos.001"));
        m_engine.m_strNextPackDir = second.Path();
        EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
        EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
        EXPECT_TRUE(ReadBytes(second / "photos.001") + ReadBytes(second / "photos.002") == source);
        m_engine.CloseSource();
    }
}

// The output replaces a file on a disk with room for one copy: the earlier
// file goes first, and a join that fails then leaves nothing at the name.
TEST_F(FullDiskTest, AnOutputWithRoomForOneCopyReplacesTheEarlierFileFirst) {
    SmallDisk disk(1440);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    const std::string source = PatternBytes(kMiB, 6);
    {
        CArchiveEngine packer;
        ASSERT_EQ(PackWith(packer, source, At("photos.vsk"), kMiB / 2), EngineResult::Ok);
    }
    struct Case {
        std::size_t earlier;
        bool oneCopy;
    };
    for (const Case& c : {Case{kMiB, true}, Case{4096, false}}) {
        SCOPED_TRACE(c.earlier);
        WriteBytes(disk / "out.bin", PatternBytes(c.earlier, 7));
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        reader.m_bReplaceExisting = 1;
        EXPECT_EQ(reader.OutputRoomForOneCopyOnly(disk / "out.bin"), c.oneCopy);
        EngineResult result = reader.BeginUnpack(disk / "out.bin");
        EXPECT_EQ(reader.m_removedEarlier, c.oneCopy ? Names{disk / "out.bin"} : Names{});
        while (result == EngineResult::NextPiece) {
            result = reader.UnpackNextPiece();
        }
        EXPECT_EQ(result, EngineResult::Finished);
        EXPECT_TRUE(ReadBytes(disk / "out.bin") == source);
    }

    // Piece 2 is not there: the join stops, and the earlier file is not kept.
    WriteBytes(disk / "out.bin", PatternBytes(kMiB, 7));
    std::filesystem::rename(At("photos.002"), At("elsewhere.002"));
    CArchiveEngine reader;
    reader.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    reader.m_bReplaceExisting = 1;
    EXPECT_TRUE(reader.OutputRoomForOneCopyOnly(disk / "out.bin")); // piece 2 counted as 1
    EXPECT_EQ(reader.BeginUnpack(disk / "out.bin"), EngineResult::NextPiece);
    EXPECT_EQ(reader.UnpackNextPiece(), EngineResult::OpenFailed);
    reader.AbandonRun();
    EXPECT_EQ(NamesIn(disk.Path()), Names{});
}
