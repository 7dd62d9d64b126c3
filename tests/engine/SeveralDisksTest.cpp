// Packing onto disks that each have a folder of their own, disks without room,
// a disk that fills up mid-piece, and finding the next piece on the volumes.
#include "platform/FileError.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "platform/Sha256.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

using testing_support::PatternBytes;
using testing_support::SmallDisk;
using Names = std::vector<std::string>;

// Packs one source onto several folders or small disks, then joins the pieces again to compare
// them with the source. BeginOnto starts the run; setting m_strNextPackDir before PackNextPiece or
// WriteDescription chooses where the next file goes. NoRoom, DiskFull and ReplacesFile leave the
// run at the same piece, so it can be repeated elsewhere or after a Yes. Join reads with an engine
// of its own, which answers OpenFailed for a missing piece until m_strNextPieceDir names its
// folder. The last two tests swap the process-wide mount sources and put the former ones back.
class SeveralDisksTest : public EngineTest {
protected:
    // The folder of descriptionPath is also where the first piece goes. The settings made here can
    // still be changed before the first PackNextPiece, which is where the room is looked at.
    void BeginOnto(const std::string& descriptionPath, std::size_t length,
                   std::uint32_t pieceSize) {
        m_source = PatternBytes(length, 4);
        Write("data.bin", m_source);
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bPromptEachPiece = 1;
        ASSERT_EQ(m_engine.BeginPack(At("data.bin"), "data.bin", descriptionPath, "photos.vsk",
                                     pieceSize),
                  EngineResult::Ok);
    }

    // Reads the archive back from its description and joins it, each missing
    // piece looked for in the folders given, in order.
    std::string Join(const std::string& description, const Names& folders) {
        // A new engine knows nothing of the packing run, so what it joins rests on the files
        // alone.
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // string.
        EXPECT_EQ(reader.ReadDescription(description), EngineResult::Ok);
        EngineResult result = reader.BeginUnpack(At("joined.bin"));
        std::size_t next = 0;
        while (result == EngineResult::NextPiece || result == EngineResult::OpenFailed) {
            if (result == EngineResult::OpenFailed) {
                // Without this way out a piece that is in no folder would give OpenFailed for
                // ever.
                if (next == folders.size()) {
                    ADD_FAILURE() << "a piece is on none of the disks";
                    return {};
                }
                // Each folder is offered once. The call below then tries the same piece again, as
                // OpenFailed did not move past it.
                reader.m_strNextPieceDir = folders[next++];
            }
            result = reader.UnpackNextPiece();
        }
        EXPECT_EQ(result, EngineResult::Finished);
        return Read("joined.bin");
    }

    std::string m_source;
};

TEST_F(SeveralDisksTest, PiecesGoWhereEachDiskIsAndTheDescriptionBackToTheFirst) {
    for (const char* disk : {"stick1", "stick2", "stick3"}) {
        MakeFolder(disk);
    }
    // Three pieces of 1,000, 1,000 and 500 bytes, one for each stick.
    BeginOnto(At("stick1/photos.vsk"), 2500, 1000);
    // No folder is set yet, so piece 1 goes beside the description's path, on stick1.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    m_engine.m_strNextPackDir = At("stick2");
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    m_engine.m_strNextPackDir = At("stick3/"); // a trailing separator names the same folder
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
    // The folder is used up by the piece it was given for, so it has to be set anew for each
    // change of disk.
    EXPECT_EQ(m_engine.m_strNextPackDir, "");
    // The last piece went to stick3; this brings the description back to stick1.
    m_engine.m_strNextPackDir = At("stick1");
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);

    EXPECT_EQ(Read("stick1/photos.001"), m_source.substr(0, 1000));
    EXPECT_EQ(Read("stick2/photos.002"), m_source.substr(1000, 1000));
    EXPECT_EQ(Read("stick3/photos.003"), m_source.substr(2000));
    EXPECT_TRUE(Exists("stick1/photos.vsk"));
    // Piece 1 lies beside the description and is found there, so only pieces 2 and 3 need a
    // folder.
    EXPECT_EQ(Join(At("stick1/photos.vsk"), {At("stick2"), At("stick3")}), m_source);
}

TEST_F(SeveralDisksTest, AFolderGivenForTheNextPieceIsCheckedAsTheFirstWas) {
    BeginOnto(At("photos.vsk"), 2500, 1000);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    MakeFolder("other");
    Write("other/photos.002", "a user's own file");
    // BeginPack could look only at the first folder. This one is new to the run, so the taken name
    // comes to light when piece 2 is due.
    m_engine.m_strNextPackDir = At("other");
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::ReplacesFile);
    EXPECT_EQ(m_engine.m_strFailurePath, At("other/photos.002"));
    EXPECT_EQ(Read("other/photos.002"), "a user's own file");
    m_engine.AbandonRun();
}

// The description's own disk may hold an earlier archive of that name: asked
// about before anything is written there, as a piece in the way is. Agreed,
// the description is replaced and the earlier checksum file goes whether or
// not this archive has one, so that it never judges these pieces.
TEST_F(SeveralDisksTest, AnEarlierArchiveOnTheDescriptionsDiskIsAskedAboutAndItsChecksumFileGoes) {
    // Each case has at least one old file on the disk, as otherwise there would be nothing to ask
    // about.
    struct Case {
        bool oldDescription;
        bool oldChecksums;
        bool writeChecksums;
    } cases[] = {{true, true, false},
                 {false, true, false},
                 {true, false, false},
                 {true, true, true},
                 {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldDescription ? "old description, " : "") +
                     (c.oldChecksums ? "old checksum file, " : "") +
                     (c.writeChecksums ? "writing checksums" : "writing none"));
        // All cases share the test's folder, so the pieces, the old files and the joined result of
        // the last case are cleared first.
        std::filesystem::remove_all(At("stick1"));
        std::filesystem::remove_all(At("blank"));
        std::filesystem::remove(At("joined.bin"));
        ASSERT_TRUE(std::filesystem::create_directory(At("stick1")));
        ASSERT_TRUE(std::filesystem::create_directory(At("blank")));
        if (c.oldDescription) {
            Write("blank/photos.vsk", "an earlier description");
        }
        if (c.oldChecksums) {
            Write("blank/photos.vsk.sha256", "an earlier archive's checksums");
        }
        // The engine is shared too, and the last case left its Yes set; without this reset no
        // question would come.
        m_engine.m_bReplaceExisting = 0;
        m_engine.m_bWriteChecksums = c.writeChecksums ? 1 : 0;
        BeginOnto(At("stick1/photos.vsk"), 2500, 1000);
        // The pieces all go to stick1, so the blank folder is first looked at when the description
        // is written.
        ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
        m_engine.m_strNextPackDir = At("blank");
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::ReplacesFile);
        // With both old files there the description is named first; an old checksum file alone is
        // enough for the question.
        EXPECT_EQ(m_engine.m_strFailurePath,
                  At(c.oldDescription ? "blank/photos.vsk" : "blank/photos.vsk.sha256"));
        // While the question is open both old files must still hold their old bytes.
        if (c.oldDescription) {
            EXPECT_EQ(Read("blank/photos.vsk"), "an earlier description");
        }
        if (c.oldChecksums) {
            EXPECT_EQ(Read("blank/photos.vsk.sha256"), "an earlier archive's checksums");
        }

        m_engine.m_bReplaceExisting = 1;
        // The Yes needs just this call again; the pieces are not packed a second time.
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
        // Without checksums no such file may be left, old or new. With them the file there belongs
        // to the new archive, which the join below confirms.
        EXPECT_EQ(Exists("blank/photos.vsk.sha256"), c.writeChecksums);
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(reader.ReadDescription(At("blank/photos.vsk")), EngineResult::Ok);
        EXPECT_EQ(reader.m_nPieceCount, 3u);
        // No piece lies beside this description, so stick1 is listed three times, enough for one
        // question per piece.
        EXPECT_EQ(Join(At("blank/photos.vsk"), {At("stick1"), At("stick1"), At("stick1")}),
                  m_source);
    }
}

TEST_F(SeveralDisksTest, ADiskWithoutRoomIsRefusedBeforeAnyByteAndTheRunGoesOnOnTheNext) {
    SmallDisk first(64);
    SmallDisk second(64);
    if (!first.Mounted() || !second.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    // 40 of the 64 KiB are taken, which leaves the 24 KiB expected below.
    testing_support::WriteBytes(first / "old.bin", std::string(40 * 1024, 'o')); // not blank
    // Two pieces of 30 KiB each.
    BeginOnto(first / "photos.vsk", 60 * 1024, 30 * 1024);
    m_engine.m_bCheckFreeSpace = 1;
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NoRoom);
    EXPECT_EQ(m_engine.m_nFreeBytes, 24u * 1024);
    // 30 KiB is not a whole number of 4 KiB blocks; eight blocks make 32 KiB, more than the 24 KiB
    // free.
    EXPECT_EQ(m_engine.m_nNeededBytes, 32u * 1024); // in whole blocks of the file system
    // The disk's folder is named and not the piece, since the disk is what has to change.
    EXPECT_EQ(m_engine.m_strFailurePath, first.Path());
    EXPECT_EQ(m_engine.m_nBytesRead, 0u);
    // The one entry is old.bin: the refused piece has not even been created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(first.Path()),
                            std::filesystem::directory_iterator()),
              1);
    m_engine.m_strNextPackDir = second.Path(); // another disk
    // Counted as 32 KiB each, both pieces fit on the 64 KiB disk. The folder is set once, and
    // piece 2 follows piece 1 there.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished); // 34 KiB left there
    EXPECT_EQ(testing_support::ReadBytes(second / "photos.001") +
                  testing_support::ReadBytes(second / "photos.002"),
              m_source);
}

TEST_F(SeveralDisksTest, WithoutPromptingTheWholeArchiveMustFitOrTheUserSaysGoOn) {
    SmallDisk disk(64);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    BeginOnto(disk / "photos.vsk", 100 * 1024, 30 * 1024);
    // Undoes what BeginOnto set. Without a stop before each piece there is no chance to change
    // disks, so the room is reckoned for the whole archive.
    m_engine.m_bPromptEachPiece = 0;
    m_engine.m_bCheckFreeSpace = 1;
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NoRoom);
    // Pieces of 30, 30, 30 and 10 KiB take 32 + 32 + 32 + 12 = 108 KiB in 4 KiB blocks, and the
    // description one block more.
    EXPECT_EQ(m_engine.m_nNeededBytes,
              112u * 1024); // each piece and the description in whole blocks
    m_engine.m_bIgnoreFreeSpace = 1;
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece); // asked once only
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // Two pieces of 32 KiB have filled the 64 KiB. With prompting on, a full disk comes back as
    // DiskFull; here the error is thrown.
    EXPECT_THROW(m_engine.PackNextPiece(), platform::FileError); // full, no other disk to ask for
    m_engine.AbandonRun();
}

TEST_F(SeveralDisksTest, ADiskThatFillsMidPieceGetsThePieceWholeOnTheNextDisk) {
    SmallDisk first(64);
    SmallDisk second(64);
    SmallDisk third(64);
    if (!first.Mounted() || !second.Mounted() || !third.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    // A 48 KiB piece is then written in twelve chunks, of which four fit into the 16 KiB left, so
    // the failure comes after part of the piece is written.
    m_engine.m_nBufferLimit = 4096; // the disk fills between two chunks
    // The pieces are 48, 48 and 24 KiB, so no disk of 64 KiB can take two of them.
    BeginOnto(first / "photos.vsk", 120 * 1024, 48 * 1024);
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    const std::uint64_t before = m_engine.m_nBytesRead;
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::DiskFull); // 16 KiB left there
    // The count of bytes read goes back to the start of the piece; otherwise the next disk would
    // get only the rest of it.
    EXPECT_EQ(m_engine.m_nBytesRead, before);
    EXPECT_EQ(m_engine.m_nPieceCount, 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(first.Path()),
                            std::filesystem::directory_iterator()),
              1); // the partial piece is gone
    m_engine.m_strNextPackDir = second.Path();
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // The second disk has 16 KiB left after its piece, too little for the last 24 KiB.
    m_engine.m_strNextPackDir = third.Path();
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
    // The first disk still has the 16 KiB that the failed piece gave back, room enough for the
    // description.
    m_engine.m_strNextPackDir = first.Path();
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    // Piece 1 is beside the description; the two folders serve pieces 2 and 3 in that order.
    EXPECT_EQ(Join(first / "photos.vsk", {second.Path(), third.Path()}), m_source);
}

TEST_F(SeveralDisksTest, AMissingPieceIsFoundOnARemovableVolume) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lists its drives itself; there is no mount table to make up";
#endif
    // DISK2 has the same subfolder as the description's disk, while DISK3 has none, so the search
    // has to try both places on a volume.
    for (const char* dir : {"media/DISK1/photos", "media/DISK2/photos", "media/DISK3", "fixed"}) {
        std::filesystem::create_directories(At(dir));
    }
    Write("media/DISK1/photos/photos.001", "one ");
    Write("media/DISK2/photos/photos.002", "two ");
    Write("media/DISK3/photos.003", "end"); // at the volume's root
    // A decoy: it has the right name, but its bytes must not turn up in the joined file.
    Write("fixed/photos.003", "not on a removable disk");
    // The length of 10 is given because the bytes contain zeros, at which a plain literal would
    // end.
    Write("media/DISK1/photos/photos.vsk", std::string("VESK\x01\x01\x03\x00\x01\x00", 10) + "s");
    // Four made-up volumes, whose mount points are the folders above; nothing is really mounted.
    Write("mountinfo", "1 0 8:1 / " + At("fixed") + " rw - ext4 /dev/sda1 rw\n" + "2 1 8:17 / " +
                           At("media/DISK1") + " rw - vfat /dev/sdb1 rw\n" + "3 1 8:33 / " +
                           At("media/DISK2") + " rw - vfat /dev/sdc1 rw\n" + "4 1 8:49 / " +
                           At("media/DISK3") + " rw - vfat /dev/sdd1 rw\n");
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = At("mountinfo");
    // This folder is never made, so whether a volume is removable has to follow from
    // removablePlaces: those under media/ are, fixed is not.
    sources.sysDevBlock = At("no-sysfs");
    sources.removablePlaces = {At("media/")};
    // The sources hold for the whole process, so the former ones are kept to be put back below.
    auto previous = platform::MountedVolumes::SetSources(sources);

    m_engine.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("media/DISK1/photos/photos.vsk")), EngineResult::Ok);
    EngineResult result = m_engine.BeginUnpack(At("joined.bin"));
    std::vector<std::string> found;
    while (result == EngineResult::NextPiece || result == EngineResult::OpenFailed) {
        if (result == EngineResult::OpenFailed) {
            found.push_back(m_engine.FindPieceOnRemovableVolumes());
            // Leaves the loop rather than the test, so that the mount sources are still put back;
            // the checks below then fail.
            if (found.back().empty()) {
                break;
            }
            m_engine.m_strNextPieceDir = found.back();
        }
        result = m_engine.UnpackNextPiece();
    }
    platform::MountedVolumes::SetSources(previous);
    EXPECT_EQ(result, EngineResult::Finished);
    // Piece 1 lay beside the description, so there were two searches: piece 2 in the subfolder and
    // piece 3 at the root of its volume.
    EXPECT_EQ(found, (Names{At("media/DISK2/photos"), At("media/DISK3")}));
    EXPECT_EQ(Read("joined.bin"), "one two end");
}

// An older archive's piece of the same name and length on one stick, this
// archive's on another: the checksum file alone tells them apart.
TEST_F(SeveralDisksTest, APieceOnARemovableVolumeIsTakenOnlyWhenItMatchesItsChecksum) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lists its drives itself; there is no mount table to make up";
#endif
    // Gives the digest in the hexadecimal form that the lines of the checksum file hold.
    const auto sha = [](const std::string& bytes) {
        platform::Sha256 hash;
        hash.Add(bytes.data(), bytes.size());
        return hash.HexDigest();
    };
    for (const char* dir : {"arc", "media/OLD", "media/NEW"}) {
        std::filesystem::create_directories(At(dir));
    }
    // Pieces 1 and 3 lie beside the description, so just piece 2 has to be looked for.
    Write("arc/photos.001", "one ");
    Write("arc/photos.003", "end");
    Write("arc/photos.vsk", std::string("VESK\x01\x01\x03\x00\x01\x00", 10) + "s");
    // Four bytes, as long as the right piece "two ", so neither name nor length gives it away.
    Write("media/OLD/photos.002", "owt ");
    Write("mountinfo", "1 0 8:1 / " + At("arc") + " rw - ext4 /dev/sda1 rw\n" + "2 1 8:17 / " +
                           At("media/OLD") + " rw - vfat /dev/sdb1 rw\n" + "3 1 8:33 / " +
                           At("media/NEW") + " rw - vfat /dev/sdc1 rw\n");
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = At("mountinfo");
    sources.sysDevBlock = At("no-sysfs");
    sources.removablePlaces = {At("media/")};
    auto previous = platform::MountedVolumes::SetSources(sources);
    // result is what JoinFromRemovableVolumes returns; kind, folder and passedOver are what
    // m_sighting must hold after it.
    struct Case {
        bool checksums;
        bool rightPieceOnNew;
        EngineResult result;
        PieceSighting::Kind kind;
        std::string folder;
        std::vector<std::string> passedOver;
    };
    // Without checksums the copy on OLD is reported but not joined. With them it is passed over:
    // nothing is left if NEW has no copy, and the right one is taken if it has.
    const std::string old = At("media/OLD");
    for (const Case& c : std::vector<Case>{
             {false, true, EngineResult::OpenFailed, PieceSighting::Kind::NotTaken, old, {}},
             {true, false, EngineResult::OpenFailed, PieceSighting::Kind::NotSeen, "", {old}},
             {true,
              true,
              EngineResult::NextPiece,
              PieceSighting::Kind::Taken,
              At("media/NEW"),
              {old}},
         }) {
        SCOPED_TRACE(std::to_string(c.checksums) + std::to_string(c.rightPieceOnNew));
        // The folders are shared by the cases, so the checksum file and the copy on NEW are
        // removed and written anew as each case asks.
        std::filesystem::remove(At("arc/photos.vsk.sha256"));
        if (c.checksums) {
            // One line for each piece and a last one for the whole joined file, under the name s
            // that ends the description.
            Write("arc/photos.vsk.sha256", sha("one ") + "  photos.001\n" + sha("two ") +
                                               "  photos.002\n" + sha("end") + "  photos.003\n" +
                                               sha("one two end") + "  s\n");
        }
        std::filesystem::remove(At("media/NEW/photos.002"));
        if (c.rightPieceOnNew) {
            Write("media/NEW/photos.002", "two ");
        }
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(reader.ReadDescription(At("arc/photos.vsk")), EngineResult::Ok);
        ASSERT_EQ(reader.BeginUnpack(At("joined.bin")), EngineResult::NextPiece);
        ASSERT_EQ(reader.UnpackNextPiece(), EngineResult::OpenFailed); // not beside the description
        // Searches and joins in one call, unlike FindPieceOnRemovableVolumes, which just gives the
        // folder.
        EXPECT_EQ(reader.JoinFromRemovableVolumes(), c.result);
        EXPECT_EQ(reader.m_sighting.kind, c.kind);
        EXPECT_EQ(reader.m_sighting.folder, c.folder);
        std::vector<std::string> passed;
        // passedOver holds paths of files; the cases name folders, so the file name is cut off
        // before comparing.
        for (const auto& copy : reader.m_sighting.passedOver) {
            passed.push_back(platform::FolderOf(copy.path));
        }
        EXPECT_EQ(passed, c.passedOver);
        if (c.result == EngineResult::NextPiece) {
            // Piece 2 came from NEW; piece 3 is again found beside the description, with no folder
            // given.
            EXPECT_EQ(reader.UnpackNextPiece(), EngineResult::Finished);
            EXPECT_EQ(Read("joined.bin"), "one two end");
        } else {
            // The run still stands at piece 2, index 1, and can be asked for it again.
            EXPECT_EQ(reader.m_nPieceIndex, 1u);
            // The 4 bytes are those of piece 1, "one ".
            EXPECT_EQ(reader.m_nBytesJoined, 4u); // the stranger's bytes taken back out, if read
            EXPECT_EQ(reader.m_strNextPieceDir, "");
            // Giving up also removes the partly joined file, as the next line checks.
            reader.AbandonRun();
            EXPECT_FALSE(Exists("joined.bin"));
        }
        std::filesystem::remove(At("joined.bin"));
    }
    platform::MountedVolumes::SetSources(previous);
    // The copy that was passed over is left on its volume unchanged.
    EXPECT_EQ(Read("media/OLD/photos.002"), "owt ");
}
