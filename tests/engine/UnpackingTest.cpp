// Unpacking: joining the pieces, looking for them elsewhere, and the refusals.
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/Sha256.h"
#include "tests/engine/AllocationRecorder.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

#include <memory>

using testing_support::PatternBytes;

namespace {

// The reason comes after a line break, in the same words that the engine keeps in
// m_strFailureReason. The test that uses this box compares both with MissingFolderReason, so they
// cannot drift apart unnoticed.
const ShownBox kCreateError{"Error creating output file.\n" +
                                testing_support::MissingFolderReason(),
                            "Vesk", platform::MB_OK};

#ifndef _WIN32
// How many of this process's open descriptors name `path`.
int OpenDescriptorsOn(const std::string& path) {
    int count = 0;
    // Each entry here is a symbolic link from a descriptor number to what it has open. Reading the
    // link with an error code skips a descriptor that closes during the walk instead of throwing.
    // The comparison is by exact text, so `path` must be spelled as the system spells it.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == path) {
            ++count;
        }
    }
    return count;
}
#endif

} // namespace

// Fixture for driving the engine step by step. A test makes an archive, sets the engine's options,
// then calls BeginUnpack, which already tries the first piece, and UnpackNextPiece for the rest
// until something other than NextPiece comes back. After OpenFailed the same step can be called
// again, since the output stays open and m_nPieceIndex does not move.
class UnpackingTest : public EngineTest {
protected:
    // Pieces photos.001, ... with the given bytes and a description recording them,
    // read back as the Open command does; gives the joined bytes.
    std::string MakeArchive(const std::vector<std::string>& pieces) {
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // The number is put after two fixed zeros, so this names at most nine pieces
            // correctly: a tenth would become photos.0010.
            Write("photos.00" + std::to_string(i + 1), pieces[i]);
            joined += pieces[i];
        }
        // The text form with only a piece count and the stored name. No piece lengths and no
        // checksums are written, so lengths can only be judged against each other, and a test that
        // wants a checksum file writes it itself.
        Write("photos.vsk", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=" +
                                std::to_string(pieces.size()) + "\r\nsource.bin\r\n\r\n");
        m_engine.m_strDescriptionName = "photos.vsk";
        EXPECT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        return joined;
    }

    // What the output being written holds so far, under its temporary name.
    // Read through the file layer, which shares the file as the writer does
    // (on Windows a temporary is open without delete sharing while written).
    std::string Partial() const {
        platform::File file;
        if (!file.Open(m_engine.m_fileOut.GetTemporaryPath())) {
            // The failure has to be recorded here: some tests expect an empty output, and the
            // empty string returned below would otherwise pass for one.
            ADD_FAILURE() << "cannot read " << m_engine.m_fileOut.GetTemporaryPath();
            return {};
        }
        std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
        // Cut to what was really read, so a short read does not leave zero bytes at the end that
        // look like output.
        bytes.resize(file.Read(bytes.data(), bytes.size()));
        return bytes;
    }

    std::string MakeOtherDir(const std::string& name) {
        std::string dir = At(name);
        // create_directory gives false for a folder that is already there, so using one name twice
        // in a test fails here.
        EXPECT_TRUE(std::filesystem::create_directory(dir));
        return dir;
    }
};

// With a single piece BeginUnpack does the whole job: it returns Finished rather than NextPiece,
// both files are closed and the output has its final name. UnpackNextPiece is not called at all.
TEST_F(UnpackingTest, AOnePieceArchiveIsJoinedByBeginUnpack) {
    const std::string joined = MakeArchive({"only piece"});
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::Finished);
    EXPECT_EQ(m_engine.m_nMode, EngineMode::Unpack);
    EXPECT_EQ(m_engine.m_nStepsPerPiece, 100);
    EXPECT_EQ(m_engine.m_strArchiveDir, m_dir.Path());
    EXPECT_EQ(m_engine.m_nPieceIndex, 1u);
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_EQ(Read("out.bin"), joined);
}

TEST_F(UnpackingTest, PiecesOfAnySizeAreCopiedWholeInChunksOfTheLimit) {
    // Larger than the limit, smaller, empty (it still counts as a piece), exactly the limit.
    const std::string joined =
        MakeArchive({PatternBytes(1000, 1), PatternBytes(50, 2), "", PatternBytes(100, 3), "z"});
    // The joined bytes are 1000 + 50 + 0 + 100 + 1 = 1151, fewer than the 5000 already there, so
    // any remainder of the old file would show in the comparison at the end.
    Write("out.bin", std::string(5000, 'o')); // an existing file is replaced
    m_engine.m_bReplaceExisting = 1;
    m_engine.m_bIgnoreLengths = 1; // as the lengths come, they could be no archive of ours
    AllocationRecorder allocations;
    m_engine.m_nBufferLimit = 100;
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    // Five pieces give 20 steps each, where the archive of one piece gives 100: the share of each
    // piece in a total of 100.
    EXPECT_EQ(m_engine.m_nStepsPerPiece, 20);
    EXPECT_TRUE(m_engine.m_fileOut.IsOpen());
    // BeginUnpack joined piece 1, so the index stands at 1. These three calls join pieces 2 to 4,
    // the empty one among them, and the call after the loop joins the fifth and finishes.
    for (std::uint32_t index = 1; index < 4; ++index) {
        EXPECT_EQ(m_engine.m_nPieceIndex, index);
        EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece);
    }
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::Finished);
    EXPECT_EQ(m_engine.m_nPieceIndex, 5u);
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
    // One buffer is allocated for each piece and used again for its chunks: the 1000 bytes pass
    // through a single buffer of 101 in several reads, and the empty piece still asks for 1 byte.
    EXPECT_EQ(Read("out.bin"), joined);
    // The smaller of the piece's length and the limit, plus one.
    EXPECT_EQ(allocations.Sizes(), (std::vector<std::size_t>{101, 51, 1, 101, 2}));
}

TEST_F(UnpackingTest, TheNextPieceDirectoryIsTriedOnceOnly) {
    // The lengths 6, 7 and 5 are accepted without m_bIgnoreLengths: the second piece may be longer
    // than the first, and the last is not longer than the second. So only the places searched
    // decide the results here.
    const std::string joined = MakeArchive({"first ", "second ", "third"});
    const std::string other = MakeOtherDir("disk2");
    const std::string wrong = MakeOtherDir("empty");
    std::filesystem::rename(At("photos.002"), other + "/photos.002");
    // If the folder given for piece 2 stayed in force for piece 3, these bytes would be joined in
    // place of "third".
    testing_support::WriteBytes(other + "/photos.003", "DECOY");

    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed); // not beside the .vsk
    // A missing piece changes nothing that has been done: the index still counts one joined piece
    // and the temporary holds exactly that piece, so the caller can supply a folder and repeat the
    // call.
    EXPECT_EQ(m_engine.m_nPieceIndex, 1u);
    EXPECT_EQ(m_engine.m_bPieceMissing, 1);
    EXPECT_EQ(m_engine.m_strFailurePath, At("photos.002"));
    EXPECT_EQ(Partial(), "first ");
    EXPECT_FALSE(Exists("out.bin")); // the name is taken only when the file is whole
    EXPECT_TRUE(m_engine.m_fileOut.IsOpen());

    // The folder is used up even when the piece is not in it. The call after that has no folder
    // set and fails again beside the description, so a caller must set m_strNextPieceDir before
    // each new attempt.
    m_engine.m_strNextPieceDir = wrong;
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed);
    EXPECT_EQ(m_engine.m_strNextPieceDir, "");
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed); // the archive dir again

    m_engine.m_strNextPieceDir = other + "/"; // a trailing separator names the same file
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.m_strNextPieceDir, "");
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::Finished); // piece 3 from the archive dir
    EXPECT_EQ(Read("out.bin"), joined);
}

// The output is created before the first piece is looked for, so a failure at piece 1 leaves an
// empty temporary open and the index at 0. The retry goes through UnpackNextPiece, which then
// joins piece 1; BeginUnpack is not called again.
TEST_F(UnpackingTest, AMissingFirstPieceLeavesTheOutputOpenAndEmpty) {
    const std::string joined = MakeArchive({"one", "two"});
    const std::string other = MakeOtherDir("disk1");
    std::filesystem::rename(At("photos.001"), other + "/photos.001");

    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::OpenFailed);
    EXPECT_TRUE(m_engine.m_fileOut.IsOpen());
    EXPECT_EQ(Partial(), "");
    EXPECT_FALSE(Exists("out.bin"));
    EXPECT_EQ(m_engine.m_nPieceIndex, 0u);
    m_engine.m_strNextPieceDir = other;
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::Finished);
    EXPECT_EQ(Read("out.bin"), joined);
}

TEST_F(UnpackingTest, AnOutputThatCannotBeCreatedShowsItsMessageWithTheReason) {
    MakeArchive({"one"});
    // The missing folder is found when the output is created, before any piece is joined. The
    // engine shows one box and also keeps the path and the reason, and the mode is already Unpack
    // although no output is open.
    EXPECT_EQ(m_engine.BeginUnpack(At("no-such-dir/out.bin")), EngineResult::CreateFailed);
    EXPECT_EQ(m_boxes.Take(), std::vector<ShownBox>{kCreateError});
    EXPECT_EQ(m_engine.m_strFailurePath, At("no-such-dir/out.bin"));
    EXPECT_EQ(m_engine.m_strFailureReason, testing_support::MissingFolderReason());
    EXPECT_EQ(m_engine.m_nMode, EngineMode::Unpack);
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
}

TEST_F(UnpackingTest, OnlyAFileOrALinkIsReplacedByTheOutput) {
    MakeArchive({"one"});
    MakeOtherDir("folder");
    struct Case {
        std::string name;
        EngineResult result;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"folder", EngineResult::NotAFile,
         "Not a regular file (a folder); only a file or a link is replaced"},
    };
#ifndef _WIN32 // FIFOs and /dev/null are Linux's
    // Opening a FIFO for writing can wait for a reader without end, so the kind of entry has to be
    // settled before the output name is opened.
    ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);
    // The entry itself is a link, which may be replaced, although what it leads to is a device.
    // Judging the target instead would give NotAFile.
    ASSERT_EQ(::symlink("/dev/null", At("to-device").c_str()), 0);
    cases.push_back({"fifo", EngineResult::NotAFile,
                     "Not a regular file (a FIFO); only a file or a link is replaced"});
    // Asked about, then replaced.
    cases.push_back({"to-device", EngineResult::ReplacesFile, "File exists"});
#endif
    // m_bReplaceExisting is still unset here, so the link is answered with ReplacesFile, a
    // question for the caller, while the folder and the FIFO get NotAFile. Each refusal leaves the
    // output closed, which lets the same engine begin again with the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_engine.BeginUnpack(At(c.name)), c.result);
        EXPECT_EQ(m_engine.m_strFailurePath, At(c.name));
        EXPECT_EQ(m_engine.m_strFailureReason, c.reason);
        EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
    }
#ifdef _WIN32
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "photos.001", "photos.vsk"}));
#else
    // The caller's yes to ReplacesFile: the same BeginUnpack is repeated with the option set. The
    // archive has one piece, so the call also finishes.
    m_engine.m_bReplaceExisting = 1;
    EXPECT_EQ(m_engine.BeginUnpack(At("to-device")), EngineResult::Finished);
    EXPECT_EQ(Read("to-device"), "one"); // the link was replaced, never followed
    // Still a device, so the bytes went into a new file under the link's name and not through the
    // link.
    EXPECT_EQ(platform::KindOfEntry("/dev/null"), platform::EntryKind::Other);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"fifo", "folder", "photos.001", "photos.vsk",
                                                   "to-device"}));
#endif
}

// The piece has 300 bytes and the limit is 200, so the buffer asked for is 200 + 1 = 201. When
// that is refused the engine does not try a smaller one: it closes the piece, keeps the index at 0
// and leaves the output open. The temporary goes only when the caller abandons the run.
TEST_F(UnpackingTest, NoMemoryClosesThePieceAndAppendsNothing) {
    MakeArchive({PatternBytes(300), "two"});
    AllocationRecorder allocations(/*fail=*/true);
    m_engine.m_nBufferLimit = 200;
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NoMemory);
    EXPECT_EQ(allocations.Sizes(), std::vector<std::size_t>{201});
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_TRUE(m_engine.m_fileOut.IsOpen());
    EXPECT_EQ(m_engine.m_nPieceIndex, 0u);
    EXPECT_EQ(Partial(), "");
    m_engine.AbandonRun();
    EXPECT_EQ(Listing(), (std::vector<std::string>{"photos.001", "photos.002", "photos.vsk"}));
}

TEST_F(UnpackingTest, AnArchiveWithoutPiecesCreatesNoOutput) {
    MakeArchive({});
    // The count is judged before the output is created, so there is no temporary to clean up
    // either.
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NoPieces);
    EXPECT_FALSE(Exists("out.bin"));
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
    EXPECT_EQ(m_engine.m_nMode, EngineMode::Unpack);
}

TEST_F(UnpackingTest, AnOutputThatIsTheDescriptionItsChecksumFileOrAPieceIsRefused) {
    struct Case {
        const char* what;
        std::string output;
    };
    MakeArchive({"one", "two", "three"});
    MakeOtherDir("sub");
    // A second name for the same file, which no comparison of names can find. The case that uses
    // it needs the files themselves compared.
    std::filesystem::create_hard_link(At("photos.001"), At("linked.bin"));
    const std::string description = Read("photos.vsk");
    // A checksum file that fits the archive, so that only the output's name is judged.
    std::string checksums;
    for (const char* name : {"photos.001", "photos.002", "photos.003"}) {
        const std::string bytes = Read(name);
        platform::Sha256 hash;
        hash.Add(bytes.data(), bytes.size());
        // One line for each piece: the digest in hexadecimal, two spaces, the name and a line
        // feed.
        checksums += hash.HexDigest() + "  " + name + "\n";
    }
    Write("photos.vsk.sha256", checksums);
    std::vector<Case> cases = {
        {"the description", At("photos.vsk")},
        {"the description through ..", At("sub/../photos.vsk")},
        {"the checksum file", At("photos.vsk.sha256")},
        {"the checksum file through ..", At("sub/../photos.vsk.sha256")},
        {"the checksum file in other letters", At("Photos.VSK.SHA256")},
        {"the first piece", At("photos.001")},
        {"the last piece", At("photos.003")},
        {"a hard link to a piece", At("linked.bin")},
    };
#ifdef _WIN32
    // One file whatever the case and the separator.
    std::string forward = At("PHOTOS.VSK");
    std::replace(forward.begin(), forward.end(), '\\', '/');
    cases.push_back({"the description in other letters and separators", forward});
    cases.push_back({"the last piece through another spelling", At("SUB\\..\\Photos.003")});
#else
    // Replacing the link would leave the description itself alone, yet the output is still
    // refused.
    ASSERT_EQ(::symlink(At("photos.vsk").c_str(), At("symlink.vsk").c_str()), 0);
    cases.push_back({"a symbolic link to the description", At("symlink.vsk")});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // m_bReplaceExisting is not set, and most of these outputs exist, yet the answer is
        // OverwritesArchive and not ReplacesFile. The refusal therefore comes before the question
        // about replacing, and a caller cannot agree to it by mistake.
        EXPECT_EQ(m_engine.BeginUnpack(c.output), EngineResult::OverwritesArchive);
        EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
        // The files are read again after every case, so damage is reported under the case that
        // caused it and not at the end of the loop.
        EXPECT_EQ(Read("photos.vsk"), description);
        EXPECT_EQ(Read("photos.vsk.sha256"), checksums);
        EXPECT_EQ(Read("photos.001"), "one");
        EXPECT_EQ(Read("photos.002"), "two");
        EXPECT_EQ(Read("photos.003"), "three");
    }
}

TEST_F(UnpackingTest, AnOutputNamedLikeAPieceInAFolderTheRunSearchesIsRefused) {
    MakeArchive({"one", "two", "three"});
    const std::string other = MakeOtherDir("disk2");
    // With pieces 2 and 3 gone from here, most of the outputs below name no existing file. There
    // is nothing to compare by identity, so the refusal has to come from the name and the folder
    // alone.
    std::filesystem::remove(At("photos.002"));
    std::filesystem::remove(At("photos.003"));
    testing_support::WriteBytes(other + "/photos.003", "three");
    struct Case {
        std::string output;
        std::vector<std::string> searched;
    };
    const Case cases[] = {
        {At("photos.002"), {}},                    // beside the description, not there yet
        {At("PHOTOS.003"), {}},                    // a case-blind disk holds one of them
        {At("photos.vsk.sha256"), {}},             // the checksum file's name, none written yet
        {other + "/photos.003", {other}},          // a --from folder, piece there
        {other + "/Photos.002", {At("x"), other}}, // a --from folder, piece not there yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The folders must be set before BeginUnpack for it to judge the output against them. In
        // the last case the match is in the second folder, after one that was never created, so
        // the whole list has to be gone through.
        m_engine.m_searchDirs = c.searched;
        EXPECT_EQ(m_engine.BeginUnpack(c.output), EngineResult::OverwritesArchive);
        EXPECT_FALSE(m_engine.m_fileOut.IsOpen());
    }
    EXPECT_EQ(testing_support::ReadBytes(other + "/photos.003"), "three");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"disk2", "photos.001", "photos.vsk"}));
}

TEST_F(UnpackingTest, AFolderGivenForTheNextPieceWhereTheOutputTakesAPieceNameIsRefused) {
    MakeArchive({"one", "two"});
    const std::string other = MakeOtherDir("disk2");
    std::filesystem::rename(At("photos.002"), other + "/photos.002");
    const std::string output = other + "/photos.002"; // the user picks the piece as output
    // The output name is already taken by the piece, and without this BeginUnpack would stop with
    // ReplacesFile.
    m_engine.m_bReplaceExisting = 1;
    // This is accepted because m_searchDirs is empty: nothing tells the engine yet that pieces
    // will be looked for in that folder. The check has to be made again when the folder is given.
    EXPECT_EQ(m_engine.BeginUnpack(output), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed);
    m_engine.m_strNextPieceDir = other;
    // The step is refused before anything is joined, so the index stays at 1 and no piece is left
    // open. The piece under the output's name survives because the joined bytes were in a
    // temporary until then.
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OverwritesArchive); // no endless copy
    EXPECT_EQ(m_engine.m_nPieceIndex, 1u);
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    m_engine.AbandonRun();
    EXPECT_EQ(testing_support::ReadBytes(output), "two"); // the piece is whole
    EXPECT_EQ(Listing(), (std::vector<std::string>{"disk2", "photos.001", "photos.vsk"}));
}

TEST_F(UnpackingTest, DestroyingTheEngineMidwayClosesAndRemovesTheUnfinishedOutput) {
    MakeArchive({"one", "two"});
    Write("out.bin", "the earlier output");
    // An engine of the test's own, since the fixture's lives until the test has ended and could
    // not be destroyed before the checks.
    auto engine = std::make_unique<CArchiveEngine>();
    engine->m_strDescriptionName = "photos.vsk";
    engine->m_bReplaceExisting = 1;
    ASSERT_EQ(engine->ReadDescription(At("photos.vsk")), EngineResult::Ok);
    ASSERT_EQ(engine->BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    // Kept now because the engine, and the path with it, is gone when the descriptors are counted
    // the second time.
    const std::string partial = engine->m_fileOut.GetTemporaryPath();
#ifndef _WIN32
    EXPECT_EQ(OpenDescriptorsOn(partial), 1);
#endif
    // No AbandonRun comes first: the destructor alone has to close the temporary and remove it.
    engine.reset();
#ifndef _WIN32
    EXPECT_EQ(OpenDescriptorsOn(partial), 0);
#endif
    // (On Windows a removed file keeps its name while a handle is open on it:
    // the listing below shows the handle closed as well.)
    EXPECT_EQ(Read("out.bin"), "the earlier output"); // kept byte for byte
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"out.bin", "photos.001", "photos.002", "photos.vsk"}));
}

TEST_F(UnpackingTest, AFullDiskLeavesUnpackingAsFileErrorAndTheEarlierOutputKept) {
    testing_support::SmallDisk disk(64);
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing_support::SmallDisk::kWhyNot;
    }
    // The first 40 KiB fit on the disk of 64 KiB, and the second 40 KiB cannot, so the write fails
    // in piece 2 with one piece already joined.
    MakeArchive({PatternBytes(40 * 1024, 1), PatternBytes(40 * 1024, 2)});
    testing_support::WriteBytes(disk / "out.bin", "earlier");
    m_engine.m_bReplaceExisting = 1;
    EXPECT_EQ(m_engine.BeginUnpack(disk / "out.bin"), EngineResult::NextPiece);
    try {
        // A failed write leaves as an exception and not as an EngineResult, so a caller that only
        // looks at results would miss it. The error names the output the user chose, not the
        // temporary that was being written.
        m_engine.UnpackNextPiece();
        FAIL() << "80 KiB went onto a disk of 64 KiB";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.Path(), disk / "out.bin");
        EXPECT_EQ(error.Reason(), "No space left on device");
    }
    EXPECT_EQ(m_engine.m_nPieceIndex, 1u);
    // The exception does not end the run by itself. Abandoning it removes the temporary, and the
    // count below finds only out.bin left on the disk.
    m_engine.AbandonRun();
    EXPECT_EQ(testing_support::ReadBytes(disk / "out.bin"), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UnpackingTest, ADescriptionPathWithoutDirectoryLooksInTheCurrentDirectory) {
    MakeArchive({"one"});
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    m_engine.m_strDescriptionName = "photos.vsk";
    // MakeArchive has read the description by its full path, so it is read again by its bare name.
    // This is an EXPECT on purpose of order: an ASSERT would return before the current directory
    // is put back, and the later tests in the process would run in the wrong one.
    EXPECT_EQ(m_engine.ReadDescription("photos.vsk"), EngineResult::Ok);
    // This must run before the directory is restored, because the archive folder becomes "." and
    // the piece is looked for relative to it.
    EngineResult result = m_engine.BeginUnpack(At("out.bin"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(m_engine.m_strArchiveDir, ".");
    EXPECT_EQ(result, EngineResult::Finished);
    EXPECT_EQ(testing_support::ReadBytes(At("out.bin")), "one");
}

TEST_F(UnpackingTest, ADescriptionInTheRootLooksInTheRoot) {
    MakeArchive({"one"});
    m_engine.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    // Only the remembered path is changed, so nothing has to be written to the root. The folder
    // becomes an empty string there, which differs from the "." of a path without a folder:
    // confusing the two would send the search to the current directory.
    m_engine.m_strOpenedPath = "/photos.vsk"; // as if opened at the top of the file system
    EngineResult result = m_engine.BeginUnpack(At("out.bin"));
    EXPECT_EQ(m_engine.m_strArchiveDir, "");
    // The machine running the test may really have such a file in its root. The archive has one
    // piece, so finding it would finish the run.
    EXPECT_EQ(result, std::filesystem::exists("/photos.001") ? EngineResult::Finished
                                                             : EngineResult::OpenFailed);
}

TEST_F(UnpackingTest, PackThenUnpackGivesTheSourceBackInBothForms) {
    struct Case {
        DescriptionFormat format;
        std::string descriptionName;
    };
    const Case cases[] = {
        {DescriptionFormat::Binary, "photos.vsk"},
        {DescriptionFormat::Text, "photos.vsk"},
        {DescriptionFormat::Binary, "photos"},
        {DescriptionFormat::Text, "disk set"},
    };
    const std::string source = PatternBytes(25000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptionName);
        // Two cases share the name photos.vsk, so each gets a folder of its own and cannot read
        // pieces left by another.
        testing_support::TempDir dir;
        testing_support::WriteBytes(dir / "holiday.mov", source);
        CArchiveEngine packer;
        packer.m_nFormat = c.format;
        packer.m_nClusterSize = 512;
        packer.m_nBufferLimit = 1000;
        ASSERT_EQ(packer.BeginPack(dir / "holiday.mov", "holiday.mov", dir / c.descriptionName,
                                   c.descriptionName, 4096),
                  EngineResult::Ok);
        EngineResult result;
        while ((result = packer.PackNextPiece()) == EngineResult::NextPiece) {
        }
        ASSERT_EQ(result, EngineResult::Finished);
        // The first piece is one cluster of 512 shorter than 4096. Then 3584 + 5 * 4096 = 24064,
        // and the remaining 936 of the 25000 bytes make the seventh piece.
        ASSERT_EQ(packer.m_nPieceCount, 7u); // 3584 on the first disk, then 4096 each
        ASSERT_EQ(packer.WriteDescription(), EngineResult::Ok);

        CArchiveEngine unpacker;
        // Different from the packer's 1000 and no divisor of the piece lengths, so the chunks end
        // at other places than when packing and each full piece ends with a partial chunk.
        unpacker.m_nBufferLimit = 777;
        unpacker.m_strDescriptionName = dir / c.descriptionName; // the document passes a path
        ASSERT_EQ(unpacker.ReadDescription(dir / c.descriptionName), EngineResult::Ok);
        // The form is found from the file itself: the unpacker was never told which one the packer
        // used.
        EXPECT_EQ(unpacker.m_nFormat, c.format);
        EXPECT_EQ(unpacker.m_strStoredName, "holiday.mov");
        EXPECT_EQ(unpacker.m_pieces, packer.m_pieces);
        result = unpacker.BeginUnpack(dir / "joined.mov");
        // The loop ends on any result but NextPiece, a failure included, so the ASSERT after it is
        // what tells a finished run from a broken one.
        while (result == EngineResult::NextPiece) {
            result = unpacker.UnpackNextPiece();
        }
        ASSERT_EQ(result, EngineResult::Finished);
        EXPECT_EQ(testing_support::ReadBytes(dir / "joined.mov"), source);
    }
}
