// Packing where files already lie: what is asked about, replaced, removed and left alone.
#include "platform/Path.h"
#include "tests/engine/EngineTest.h"

#include <sys/stat.h>

using testing_support::PatternBytes;
using Names = std::vector<std::string>;

// Packs a 2,500-byte source where files, links, folders or a FIFO already hold the names, and
// checks what is reported and what lies there afterwards. BeginPack plans the pieces and opens the
// source; PackNextPiece then writes one piece a call. A piece name held by a file comes back as
// ReplacesFile with the run still at that piece, so a test sets m_bReplaceExisting and repeats the
// call. To give up, a test calls AbandonRun, after RemoveWrittenPieces if the pieces should go
// too. Loops take a new folder or clear up after each case.
class ReplacingArchiveTest : public EngineTest {
protected:
    // 2,500 bytes into pieces of 1,000 without the reserve: three pieces.
    void BeginThreePieces(DescriptionFormat format = DescriptionFormat::Binary) {
        // The source has to exist before BeginPackInto opens it. The pieces are 1,000, 1,000 and
        // 500 bytes long.
        Write("data.bin", m_source);
        m_engine.m_nFormat = format;
        m_engine.m_bIncludeDescription = 0;
        ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
        EXPECT_EQ(m_engine.m_nPlannedPieces, 3u);
    }

    // Piece n holds the bytes from (n - 1) * 1000 on, so tests compare pieces with substr of this.
    const std::string m_source = PatternBytes(2500, 5);
};

TEST_F(ReplacingArchiveTest, AnExistingPieceIsAskedAboutBeforeAnythingIsReadForIt) {
    struct Case {
        std::string existing;
        std::size_t piecesBefore; // pieces written before the question
    };
    // piecesBefore is also the index of the taken piece: photos.003 is reached after two pieces,
    // and its data starts at byte 2,000.
    const Case cases[] = {{"photos.001", 0}, {"photos.002", 1}, {"photos.003", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        // A new folder and engine for each case: pieces left by the last case would count as
        // existing files, and its Yes would still be set.
        testing_support::TempDir dir;
        CArchiveEngine engine;
        testing_support::WriteBytes(dir / "data.bin", m_source);
        testing_support::WriteBytes(dir / c.existing, "a user's own file");
        engine.m_bIncludeDescription = 0;
        ASSERT_EQ(
            engine.BeginPack(dir / "data.bin", "data.bin", dir / "photos.vsk", "photos.vsk", 1000),
            EngineResult::Ok);
        // The taken name does not stop BeginPack; it is listed here, and the question comes when
        // that piece is due.
        EXPECT_EQ(engine.ExistingTargets(), Names{dir / c.existing});
        for (std::size_t i = 0; i < c.piecesBefore; ++i) {
            ASSERT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
        }
        // Noted just before the question, so that the comparison below shows whether the refused
        // call read any of the source.
        const std::uint64_t read = engine.m_nBytesRead;
        EXPECT_EQ(engine.PackNextPiece(), EngineResult::ReplacesFile);
        EXPECT_EQ(engine.m_strFailurePath, dir / c.existing);
        EXPECT_EQ(engine.m_nBytesRead, read); // the question comes before the data
        EXPECT_EQ(testing_support::ReadBytes(dir / c.existing), "a user's own file");

        engine.m_bReplaceExisting = 1; // Yes
        EngineResult result;
        // The first call here writes the piece that was asked about. With photos.003 taken it is
        // the last one, so Finished comes at once; with photos.001 taken, NextPiece comes twice
        // first.
        while ((result = engine.PackNextPiece()) == EngineResult::NextPiece) {
        }
        ASSERT_EQ(result, EngineResult::Finished);
        // For photos.003 substr(2000, 1000) stops at the end of the source and gives the 500 bytes
        // of the short last piece.
        EXPECT_EQ(testing_support::ReadBytes(dir / c.existing),
                  m_source.substr(c.piecesBefore * 1000, 1000));
    }
}

TEST_F(ReplacingArchiveTest, ANameTakenAfterTheStartIsAskedAboutAsOneTakenBefore) {
    // BeginPack found every name free; the file or folder comes between two pieces.
    struct Case {
        bool folder;
        EngineResult result;
        std::string reason;
    };
    // A file can be agreed to and replaced; a folder is refused outright, with a different result
    // and no way on in this test.
    const Case cases[] = {
        {false, EngineResult::ReplacesFile, "File exists"},
        {true, EngineResult::NotAFile, "Not a regular file (a folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        testing_support::TempDir dir;
        CArchiveEngine engine;
        testing_support::WriteBytes(dir / "data.bin", m_source);
        engine.m_bIncludeDescription = 0;
        ASSERT_EQ(
            engine.BeginPack(dir / "data.bin", "data.bin", dir / "photos.vsk", "photos.vsk", 1000),
            EngineResult::Ok);
        EXPECT_EQ(engine.ExistingTargets(), Names{});
        // Piece 1 goes out while photos.002 is still free, so the list made at the start cannot
        // help with what follows.
        ASSERT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
        if (c.folder) {
            std::filesystem::create_directory(testing_support::PathOf(dir / "photos.002"));
        } else {
            testing_support::WriteBytes(dir / "photos.002", "a user's own file");
        }
        EXPECT_EQ(engine.PackNextPiece(), c.result);
        EXPECT_EQ(engine.m_strFailurePath, dir / "photos.002");
        // rfind with position 0 finds the reason only at the very start, so this tests for a
        // prefix and lets the message go on after it.
        EXPECT_EQ(engine.m_strFailureReason.rfind(c.reason, 0), 0u) << engine.m_strFailureReason;
        // Both counters still stand at piece 1. The refused piece has changed nothing, which is
        // why the same call can be repeated later.
        EXPECT_EQ(engine.m_nBytesRead, 1000u);
        EXPECT_EQ(engine.m_nPieceCount, 1u);
        EXPECT_EQ(std::filesystem::is_directory(testing_support::PathOf(dir / "photos.002")),
                  c.folder);
        // No Yes gets past a folder, so the run ends here and the checks on file contents are
        // skipped.
        if (c.folder) {
            engine.AbandonRun();
            continue;
        }
        // The three entries counted below are data.bin, photos.001 and the user's photos.002; a
        // temporary file left over from the refused piece would make a fourth.
        EXPECT_EQ(testing_support::ReadBytes(dir / "photos.002"), "a user's own file");
        // Nothing of the piece is left beside it.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(testing_support::PathOf(dir.Path())),
                          std::filesystem::directory_iterator()),
            3);

        engine.m_bReplaceExisting = 1; // Yes
        // Piece 2 is written over the user's file, and NextPiece tells that piece 3 is still to
        // come.
        EXPECT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
        EXPECT_EQ(engine.PackNextPiece(), EngineResult::Finished);
        EXPECT_EQ(testing_support::ReadBytes(dir / "photos.001") +
                      testing_support::ReadBytes(dir / "photos.002") +
                      testing_support::ReadBytes(dir / "photos.003"),
                  m_source);
    }
}

TEST_F(ReplacingArchiveTest, NoToTheQuestionRemovesOnlyWhatThisRunWrote) {
    // Piece 3 is the taken one, so two pieces are already written when the question comes.
    Write("photos.003", "a user's own file");
    BeginThreePieces();
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // Piece 2 is replaced meanwhile by another file: it is no longer ours to remove.
    std::filesystem::remove(At("photos.002"));
    Write("photos.002", "put there since");
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::ReplacesFile);

    // Of the two written pieces only photos.001 goes. The file now at photos.002 has the right
    // name but is not the one this run wrote, so a matching path alone must not be enough to
    // delete it.
    m_engine.RemoveWrittenPieces();
    // Comes after the removal; once both calls are done the source is closed as well.
    m_engine.AbandonRun();
    EXPECT_EQ(Listing(), (Names{"data.bin", "photos.002", "photos.003"}));
    EXPECT_EQ(Read("photos.002"), "put there since");
    EXPECT_EQ(Read("photos.003"), "a user's own file");
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
}

TEST_F(ReplacingArchiveTest, ALinkAtAPieceNameIsReplacedNeverFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that tests do not have";
#else
    MakeFolder("other");
    Write("other/keep.txt", "keep me");
    // The target is relative to the folder the link lies in. Writing through this link would
    // overwrite keep.txt with piece 2.
    ASSERT_EQ(::symlink("other/keep.txt", At("photos.002").c_str()), 0);
    // If followed, piece 3 would be created as photos.vsk, in the place of the description written
    // later.
    ASSERT_EQ(::symlink("photos.vsk", At("photos.003").c_str()), 0); // dangling for now
    // If followed, the bytes of piece 1 would vanish in the device and no file would hold them.
    ASSERT_EQ(::symlink("/dev/null", At("photos.001").c_str()), 0);
    BeginThreePieces();
    m_engine.m_bReplaceExisting = 1;
    ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
    // BeginThreePieces turned off m_bIncludeDescription, so the description needs this call of its
    // own, after the last piece.
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);

    for (const char* piece : {"photos.001", "photos.002", "photos.003"}) {
        EXPECT_EQ(platform::KindOfEntry(At(piece)), platform::EntryKind::RegularFile) << piece;
    }
    EXPECT_EQ(Read("photos.001") + Read("photos.002") + Read("photos.003"), m_source);
    EXPECT_EQ(Read("other/keep.txt"), "keep me");
    // The description starts with its own mark, so photos.vsk was not filled with piece 3 by way
    // of the link.
    EXPECT_EQ(Read("photos.vsk").substr(0, 4), "VESK");
    // The link was replaced, not the device it pointed to.
    EXPECT_EQ(platform::KindOfEntry("/dev/null"), platform::EntryKind::Other);
#endif
}

TEST_F(ReplacingArchiveTest, AReplacedArchiveTakesItsExtraPiecesAlongAndLeavesOthersNamed) {
    // An old archive of five pieces, and a file of the user's that only looks like a piece.
    Write("photos.vsk", std::string("VESK\x01\x01\x05\x00\x03\x00", 10) + "old");
    // Pieces 1 to 5 belong to the old archive. photos.009 lies beyond its count and photos.0010
    // has a digit too many, so neither may be taken for one of its pieces.
    for (const char* piece : {"photos.001", "photos.002", "photos.003", "photos.004", "photos.005",
                              "photos.009", "photos.0010"}) {
        Write(piece, "old piece");
    }
    BeginThreePieces();
    m_engine.m_bReplaceExisting = 1;
    // One step is enough to see the clearing up: photos.004 and photos.005 are gone, while
    // photos.002 and photos.003 still hold old bytes until their turn comes.
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    // Before the first new piece went out, the old description and the pieces
    // only it recorded were gone.
    EXPECT_EQ(Listing(), (Names{"data.bin", "photos.001", "photos.0010", "photos.002", "photos.003",
                                "photos.009"}));
    // Stray names are reported and left on the disk. They come in text order, where 0010 sorts
    // before 009.
    EXPECT_EQ(m_engine.m_strayPieces, (Names{"photos.0010", "photos.009"}));
    ASSERT_EQ(PackRest(),
              (std::vector<EngineResult>{EngineResult::NextPiece, EngineResult::Finished}));
    EXPECT_EQ(Read("photos.009"), "old piece");
}

TEST_F(ReplacingArchiveTest, AnOldTextDescriptionIsReadForItsCountToo) {
    // Files=4 is one more than the three new pieces, so photos.004 is known as an old piece: it is
    // removed and does not turn up among the strays.
    Write("photos.vsk", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=4\r\nold\r\n\r\n");
    Write("photos.004", "old piece");
    BeginThreePieces();
    m_engine.m_bReplaceExisting = 1;
    ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
    EXPECT_FALSE(Exists("photos.004"));
    EXPECT_TRUE(m_engine.m_strayPieces.empty());
}

TEST_F(ReplacingArchiveTest, FoldersFifosAndDevicesAtANameAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::string what;
    };
    // The first case blocks the description and the others block a piece. All are refused, though
    // m_bIncludeDescription is off.
    std::vector<Case> cases = {
        {"photos.vsk", "a folder"},
        {"photos.002", "a folder"},
    };
#ifndef _WIN32
    cases.push_back({"photos.003", "a FIFO"});
#endif
    Write("data.bin", m_source);
    m_engine.m_bIncludeDescription = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.what == "a folder") {
            MakeFolder(c.name);
        } else {
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(At(c.name).c_str(), 0644), 0);
#endif
        }
        // Unlike a file in the way, which waits for a question, this already fails in BeginPack.
        EXPECT_EQ(BeginPackInto("data.bin", 1000), EngineResult::NotAFile);
        EXPECT_EQ(m_engine.m_strFailurePath, At(c.name));
        EXPECT_EQ(m_engine.m_strFailureReason,
                  "Not a regular file (" + c.what + "); only a file or a link is replaced");
        // The refused start leaves no open source behind, and the next case begins again on the
        // same engine.
        EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
        EXPECT_EQ(Listing(), (Names{"data.bin", c.name}));
        // Removes an empty folder and a FIFO alike, so that the next case finds just its own
        // obstacle.
        std::filesystem::remove(At(c.name));
    }
}

TEST_F(ReplacingArchiveTest, ANameATextDescriptionCannotHoldIsRefused) {
    struct Case {
        std::string name;
        EngineResult result;
    };
    // The limit lies between 99 and 100 bytes. A line break would cut the name's line in two; the
    // name with a zero byte is given its length of 9, or it would end after "zero".
    const Case cases[] = {
        {std::string(99, 'n'), EngineResult::Ok}, // a whole line
        {std::string(100, 'n'), EngineResult::NameNotInText},
        {"two\nlines", EngineResult::NameNotInText},
        {"carriage\rreturn", EngineResult::NameNotInText},
        {std::string("zero\0byte", 9), EngineResult::NameNotInText},
    };
    Write("data.bin", m_source);
    m_engine.m_nFormat = DescriptionFormat::Text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        // The name to be recorded is passed apart from the path, so the odd names need not exist
        // on the disk.
        EXPECT_EQ(m_engine.BeginPack(At("data.bin"), c.name, At("photos.vsk"), "photos.vsk", 1000),
                  c.result);
        EXPECT_EQ(m_engine.m_fileIn.IsOpen(), c.result == EngineResult::Ok);
        // Called after a refusal too, when no source is open.
        m_engine.CloseSource();
        // BeginPack by itself creates no file, even when it succeeds.
        EXPECT_EQ(Listing(), Names{"data.bin"});
    }
    // The binary form keeps such names whole.
    m_engine.m_nFormat = DescriptionFormat::Binary;
    EXPECT_EQ(
        m_engine.BeginPack(At("data.bin"), "two\nlines", At("photos.vsk"), "photos.vsk", 1000),
        EngineResult::Ok);
    m_engine.CloseSource();
}

TEST_F(ReplacingArchiveTest, ASourceThatGrowsWhilePackedIsSourceChangedWithNoExtraPiece) {
    // The source grows after piece 1 or after piece 2, with one or no full piece still to write
    // before the last.
    for (std::size_t after : {1u, 2u}) {
        SCOPED_TRACE(after);
        testing_support::TempDir dir;
        CArchiveEngine engine;
        testing_support::WriteBytes(dir / "data.bin", m_source);
        engine.m_bIncludeDescription = 0;
        ASSERT_EQ(
            engine.BeginPack(dir / "data.bin", "data.bin", dir / "photos.vsk", "photos.vsk", 1000),
            EngineResult::Ok);
        for (std::size_t i = 0; i < after; ++i) {
            ASSERT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
        }
        // The file is now 2,504 bytes long instead of the 2,500 the plan was made for.
        testing_support::WriteBytes(dir / "data.bin", m_source + "more");
        // Runs once when the source grew after piece 1 and not at all otherwise: a full middle
        // piece is still written, and the change is reported at the last one.
        while (engine.m_nPieceCount < 2) {
            ASSERT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
        }
        EXPECT_EQ(engine.PackNextPiece(), EngineResult::SourceChanged);
        EXPECT_EQ(engine.m_nPieceCount, 2u);
        engine.AbandonRun();
        EXPECT_FALSE(std::filesystem::exists(dir / "photos.003")); // not the planned last piece
        EXPECT_FALSE(std::filesystem::exists(dir / "photos.004"));
        EXPECT_FALSE(std::filesystem::exists(dir / "photos.vsk"));
        // AbandonRun leaves the finished pieces where they are.
        EXPECT_EQ(testing_support::ReadBytes(dir / "photos.002"), m_source.substr(1000, 1000));
    }
}

TEST_F(ReplacingArchiveTest, NamesThatDifferOnlyInCaseCountAsTheSameFile) {
    // The 2,500 bytes make three pieces, so photos.002 is among the planned names and differs from
    // the source just in case.
    Write("PHOTOS.002", m_source);
    m_engine.m_bIncludeDescription = 0;
    // The source would be piece 2 on a disk that does not tell case apart.
    EXPECT_EQ(
        m_engine.BeginPack(At("PHOTOS.002"), "PHOTOS.002", At("photos.vsk"), "photos.vsk", 1000),
        EngineResult::OverwritesSource);
    EXPECT_EQ(Listing(), Names{"PHOTOS.002"});
    // The description would be the source.
    EXPECT_EQ(m_engine.BeginPack(At("PHOTOS.002"), "PHOTOS.002", At("photos.002.VSK"),
                                 "photos.002.VSK", 1000),
              EngineResult::Ok);
    // The start above was accepted, so its source is open and has to be closed before the next
    // BeginPack.
    m_engine.CloseSource();
    Write("Photos.VSK", m_source);
    EXPECT_EQ(
        m_engine.BeginPack(At("Photos.VSK"), "Photos.VSK", At("photos.vsk"), "photos.vsk", 1000),
        EngineResult::OverwritesSource);
    // Neither refusal nor the accepted start has written or removed anything.
    EXPECT_EQ(Listing(), (Names{"PHOTOS.002", "Photos.VSK"}));
}
