// Unpacking checks what the pieces show: their lengths against one another,
// pieces that change while read, pieces that cannot be read, a piece too many.
#include "platform/FileError.h"
#include "platform/Memory.h"
#include "tests/engine/EngineTest.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

using testing_support::PatternBytes;

// Writes pieces of known bytes, joins them again through the engine and compares the output, the
// result codes and the failure fields with what is expected. BeginUnpack already joins the first
// piece and each successful UnpackNextPiece one more, so a test can move, damage or replace a
// later piece between two calls. One engine serves a whole test, so a flag set for one step holds
// for the next until it is set back. A run left unfinished is ended with AbandonRun.
class PieceCheckTest : public EngineTest {
protected:
    // Pieces photos.001, ... of the given lengths and a description recording them.
    std::string MakeArchive(const std::vector<std::size_t>& lengths) {
        std::string joined;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            std::string bytes = PatternBytes(lengths[i], static_cast<unsigned>(i + 1));
            // The fixed "00" gives three-digit numbers only up to nine pieces.
            Write("photos.00" + std::to_string(i + 1), bytes);
            joined += bytes;
        }
        // Only the number of pieces goes in, not their lengths, so a wrong length can show only by
        // comparing pieces. The explicit 3 is needed because the literal starts with a zero byte,
        // where a plain conversion would stop.
        Write("photos.vsk", std::string("VESK\x01\x01", 6) + static_cast<char>(lengths.size()) +
                                std::string("\x00\x01\x00", 3) + "s");
        m_engine.m_strDescriptionName = "photos.vsk";
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        return joined;
    }

    // BeginUnpack, then UnpackNextPiece while NextPiece; the last result.
    EngineResult UnpackAll() {
        // With a single piece this call already gives Finished and the loop never runs. A refusal
        // ends the loop as well, so the caller sees the first result that is not NextPiece.
        EngineResult result = m_engine.BeginUnpack(At("out.bin"));
        while (result == EngineResult::NextPiece) {
            result = m_engine.UnpackNextPiece();
        }
        return result;
    }
};

TEST_F(PieceCheckTest, PieceLengthsAreCheckedAgainstThePiecesBefore) {
    struct Case {
        std::vector<std::size_t> lengths;
        std::uint32_t stopsAt; // pieces joined before the mismatch; the count when none
        std::string reason;
    };
    // A shorter first piece is accepted, so in {500, 600, 1000, 100} the 600 passes and only the
    // 1,000 after it shows the mismatch: two pieces are joined by then, and the one blamed is
    // already in the output. In {1000, 1000, 600, 1000} the 600 is refused itself, since it is
    // neither first nor last.
    const Case cases[] = {
        {{500, 1000, 1000, 300}, 4, ""}, // the first smaller by the reserve, the last the rest
        {{1000, 1000, 1000}, 3, ""},
        {{700}, 1, ""},
        {{1000, 20}, 2, ""}, // two pieces: nothing to compare
        {{20, 1000}, 2, ""},
        {{0}, 0, "photos.001 is empty: a piece always holds some bytes."},
        {{1000, 0}, 1, "photos.002 is empty: a piece always holds some bytes."},
        {{1000, 1000, 600, 1000},
         2,
         "photos.002 is 1,000 bytes long, but photos.003 only 600 bytes: photos.003 is probably "
         "cut short."},
        {{1000, 600, 1000, 1000},
         1,
         "photos.001 is 1,000 bytes long, but photos.002 only 600 bytes: photos.002 is probably "
         "cut short."},
        {{500, 600, 1000, 100},
         2,
         "photos.003 is 1,000 bytes long, but photos.002 only 600 bytes: photos.002 is probably "
         "cut short."},
        {{1000, 1000, 1001},
         2,
         "photos.003 is 1,001 bytes long, but photos.002 only 1,000 bytes: photos.002 is "
         "probably cut short."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lengths));
        // Leftovers would disturb the next case: an old out.bin would bring ReplacesFile, and a
        // photos.004 from a case of four pieces would lie beyond the count of a shorter one.
        for (const auto& name : Listing()) {
            std::filesystem::remove(At(name));
        }
        const std::string joined = MakeArchive(c.lengths);
        const EngineResult result = UnpackAll();
        EXPECT_EQ(m_engine.m_nPieceIndex, c.stopsAt);
        if (c.reason.empty()) {
            EXPECT_EQ(result, EngineResult::Finished);
            EXPECT_EQ(Read("out.bin"), joined);
            continue;
        }
        EXPECT_EQ(result, EngineResult::LengthMismatch);
        EXPECT_EQ(m_engine.m_strFailureReason, c.reason);
        EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
        // Joined all the same when the user says so; the same piece is tried again.
        m_engine.m_bIgnoreLengths = 1;
        // The run goes on without a new BeginUnpack, even for {0}, where BeginUnpack itself
        // refused the first piece and nothing had been joined.
        EngineResult rest = m_engine.UnpackNextPiece();
        while (rest == EngineResult::NextPiece) {
            rest = m_engine.UnpackNextPiece();
        }
        EXPECT_EQ(rest, EngineResult::Finished);
        EXPECT_EQ(Read("out.bin"), joined);
        // Left at 1, it would let the mismatches of the following cases pass unnoticed.
        m_engine.m_bIgnoreLengths = 0;
    }
}

TEST_F(PieceCheckTest, APieceJoinedAnywayIsTakenFromWhereItWasFound) {
    MakeArchive({1000, 1000, 500});
    MakeFolder("disk2");
    std::filesystem::rename(At("photos.002"), At("disk2/photos.002"));
    // As the middle piece of three, 600 bytes after 1,000 cannot be explained as a short first or
    // last piece.
    SetLength("disk2/photos.002", 600);
    ASSERT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    ASSERT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed);
    m_engine.m_strNextPieceDir = At("disk2");
    ASSERT_EQ(m_engine.UnpackNextPiece(), EngineResult::LengthMismatch);
    m_engine.m_bIgnoreLengths = 1;
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece); // not OpenFailed beside it
    EXPECT_EQ(m_engine.m_strFailurePath, At("disk2/photos.002"));
    // The folder was given for this piece only; photos.003 still lies beside the description.
    EXPECT_EQ(m_engine.m_strNextPieceDir, "");
    m_engine.AbandonRun();
}

TEST_F(PieceCheckTest, APieceThatChangesWhileItIsReadIsAReadErrorNamingIt) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string reason;
    };
    const Case cases[] = {
        {"shrinks", [](const std::string& p) { std::filesystem::resize_file(p, 400); },
         "Ended after 400 bytes of its 1,000 bytes; the piece changed while it was read"},
        {"grows",
         [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "more"; },
         "Changed its length while it was read, from 1,000 bytes to 1,004 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the pieces anew also brings photos.002 back to 1,000 bytes after the case before
        // changed it.
        MakeArchive({1000, 1000, 500});
        Write("out.bin", "earlier output");
        m_engine.m_bReplaceExisting = 1;
        // The first piece is joined before the hook is set, so the change can only strike while
        // photos.002 is being joined.
        ASSERT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
        // The buffer is asked for after the piece's length is taken and before it is read.
        auto previous = platform::SetAllocationFailure([&](std::size_t) {
            // For "grows", a second call before the change is noticed would append again and give
            // 1,008 bytes instead of the expected 1,004.
            c.change(At("photos.002"));
            return false;
        });
        try {
            m_engine.UnpackNextPiece();
            // Not a fatal failure, so that the hook is still put back and the run abandoned below.
            ADD_FAILURE() << "a changed piece was joined";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.Path(), At("photos.002"));
            EXPECT_EQ(error.Reason(), c.reason);
        }
        // The hook refers to this round's case, so it must be gone before the round ends.
        platform::SetAllocationFailure(std::move(previous));
        m_engine.AbandonRun();
        EXPECT_EQ(Read("out.bin"), "earlier output");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"out.bin", "photos.001", "photos.002",
                                                       "photos.003", "photos.vsk"}));
    }
}

TEST_F(PieceCheckTest, APieceThatIsThereButCannotBeReadSaysWhyAndIsNotMissing) {
    MakeArchive({1000, 1000, 500});
    std::filesystem::remove(At("photos.002"));
#ifdef _WIN32
    MakeFolder("photos.002");
    const std::string reason = testing_support::FolderOpenedReason();
#else
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here: an engine
    // that simply opened the piece would hang the test.
    ASSERT_EQ(::mkfifo(At("photos.002").c_str(), 0644), 0);
    const std::string reason = "Not a regular file (a FIFO)";
#endif
    ASSERT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed); // at once: no waiting
    EXPECT_EQ(m_engine.m_bPieceMissing, 0);
    EXPECT_EQ(m_engine.m_strFailurePath, At("photos.002"));
    EXPECT_EQ(m_engine.m_strFailureReason, reason);

    // With the name really gone, the same run tries the piece again and now reports it as missing;
    // the result code is the same, only the flag and the reason differ.
    std::filesystem::remove(At("photos.002"));
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::OpenFailed);
    EXPECT_EQ(m_engine.m_bPieceMissing, 1);
    EXPECT_EQ(m_engine.m_strFailureReason, testing_support::MissingFileReason());
    m_engine.AbandonRun();
}

TEST_F(PieceCheckTest, APieceBeyondTheRecordedCountIsPointedOut) {
    const std::string joined = MakeArchive({1000, 1000, 500});
    Write("photos.004", "forgotten");
    EXPECT_EQ(UnpackAll(), EngineResult::Finished);
    EXPECT_EQ(m_engine.m_strUnlistedPiece, At("photos.004"));
    EXPECT_EQ(Read("out.bin"), joined); // kept

    std::filesystem::remove(At("photos.004"));
    // The first run left out.bin behind, so without this the second would end in ReplacesFile.
    m_engine.m_bReplaceExisting = 1;
    EXPECT_EQ(UnpackAll(), EngineResult::Finished);
    EXPECT_EQ(m_engine.m_strUnlistedPiece, "");
}

TEST_F(PieceCheckTest, AnExistingOutputIsAskedAboutAndKeptUntilTheNewOneIsWhole) {
    const std::string joined = MakeArchive({1000, 1000, 500});
    Write("out.bin", "earlier output");
#ifndef _WIN32
    ::chmod(At("out.bin").c_str(), 0640);
#endif
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::ReplacesFile);
    EXPECT_EQ(m_engine.m_strFailurePath, At("out.bin"));
    EXPECT_FALSE(m_engine.m_fileOut.IsOpen());

    m_engine.m_bReplaceExisting = 1;
    // After ReplacesFile the run is begun again, not continued with UnpackNextPiece.
    ASSERT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    ASSERT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece);
    // Two of three pieces are joined, 2,000 bytes, yet the old content is still in place; it gives
    // way only with the last piece.
    EXPECT_EQ(Read("out.bin"), "earlier output");
    EXPECT_EQ(m_engine.m_nBytesJoined, 2000u);
    ASSERT_EQ(m_engine.UnpackNextPiece(), EngineResult::Finished);
    EXPECT_EQ(Read("out.bin"), joined);
#ifndef _WIN32 // Windows has no POSIX modes to keep
    struct stat st {};
    ASSERT_EQ(::stat(At("out.bin").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits, which the new file must take
    // over from the one it replaces.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.bin", "photos.001", "photos.002",
                                                   "photos.003", "photos.vsk"}));
}

TEST_F(PieceCheckTest, JoiningIntoStandardOutputWritesTheBytesThere) {
    const std::string joined = MakeArchive({1000, 1000, 500});
    EngineResult result;
    {
        // The inner scope ends the redirection before the checks, so that their messages do not
        // land in the captured file.
        const testing_support::StandardOutputTo captured(At("captured"));
        ASSERT_TRUE(captured.Redirected());
        result = m_engine.BeginUnpackToStandardOutput();
        while (result == EngineResult::NextPiece) {
            result = m_engine.UnpackNextPiece();
        }
    }
    EXPECT_EQ(result, EngineResult::Finished);
    EXPECT_EQ(Read("captured"), joined);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"captured", "photos.001", "photos.002",
                                                   "photos.003", "photos.vsk"}));
}

TEST_F(PieceCheckTest, AStopRequestedFromAnotherThreadEndsThePieceAsACancelDoes) {
    MakeArchive({1000, 1000, 500});
    Write("out.bin", "earlier output");
    m_engine.m_bReplaceExisting = 1;
    m_engine.m_nBufferLimit = 10; // a hundred chunks for each piece
    platform::File::SetDelayPerTransfer(2000);
    EngineResult result = m_engine.BeginUnpack(At("out.bin"));
    // Started only after BeginUnpack, because a new run drops an earlier stop request and this one
    // would be lost.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_engine.m_bStopRequested = 1;
    });
    while (result == EngineResult::NextPiece) {
        result = m_engine.UnpackNextPiece();
    }
    stopper.join();
    // The delay is not tied to this engine, so it would slow down later transfers too.
    platform::File::SetDelayPerTransfer(0);
    EXPECT_EQ(result, EngineResult::Stopped);
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    m_engine.AbandonRun();
    EXPECT_EQ(Read("out.bin"), "earlier output");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.bin", "photos.001", "photos.002",
                                                   "photos.003", "photos.vsk"}));

    // Packing stops the same way, and a new run starts without the old request.
    m_engine.m_bIncludeDescription = 0;
    // "earlier output" has 14 bytes, so pieces of 5 would make three: 5, 5 and 4. The stop comes
    // after the first.
    ASSERT_EQ(m_engine.BeginPack(At("out.bin"), "out.bin", At("new.vsk"), "new.vsk", 5),
              EngineResult::Ok);
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    m_engine.m_bStopRequested = 1;
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::Stopped);
    m_engine.AbandonRun();
    EXPECT_TRUE(Exists("new.001"));
    EXPECT_FALSE(Exists("new.002"));
    // The five files from before and new.001: the stopped piece leaves nothing behind, and no
    // new.vsk has been written.
    EXPECT_EQ(Listing().size(), 6u);
}
