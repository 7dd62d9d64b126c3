// Two runs on one archive at once, and an archive that changes under a run
// that joins it.
#include "tests/engine/EngineTest.h"

#include "platform/FileError.h"
#include "platform/Path.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using testing_support::PatternBytes;

class OneRunPerArchiveTest : public EngineTest {
protected:
    void TearDown() override {
        platform::File::SetDelayPerTransfer(0);
        EngineTest::TearDown();
    }

    // Packs source into photos.vsk with the given engine, to the end.
    static EngineResult PackAll(CArchiveEngine& engine, const std::string& source,
                                const std::string& description, std::uint32_t pieceSize) {
        EngineResult result = engine.BeginPack(source, platform::FileNameOf(source), description,
                                               platform::FileNameOf(description), pieceSize);
        if (result != EngineResult::Ok) {
            return result;
        }
        do {
            result = engine.PackNextPiece();
        } while (result == EngineResult::NextPiece);
        return result == EngineResult::Finished ? engine.WriteDescription() : result;
    }

    // Joins the archive of description into output with a fresh engine.
    std::string UnpackWithNewEngine(const std::string& description) {
        CArchiveEngine engine;
        engine.m_strDescriptionName = platform::FileNameOf(description);
        EXPECT_EQ(engine.ReadDescription(At(description)), EngineResult::Ok);
        EngineResult result = engine.BeginUnpack(At("joined.bin"));
        while (result == EngineResult::NextPiece) {
            result = engine.UnpackNextPiece();
        }
        EXPECT_EQ(result, EngineResult::Finished);
        const std::string joined = Read("joined.bin");
        std::filesystem::remove(testing_support::PathOf(At("joined.bin")));
        return joined;
    }

    // Waits until a temporary of the run has more than `beyond` bytes in it.
    bool WaitForTemporary(const std::string& startsWith, std::uintmax_t beyond = 0) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(testing_support::PathOf(m_dir.Path()))) {
                const std::string name = testing_support::Utf8Of(entry.path().filename());
                std::error_code error;
                if (name.rfind(startsWith, 0) == 0 &&
                    name.find(".vesk-partial-") != std::string::npos &&
                    entry.file_size(error) > beyond && !error) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(OneRunPerArchiveTest, ASecondRunOnAnArchiveBeingPackedIsRefusedAndTheFirstIsWhole) {
    const std::string first = PatternBytes(30000, 1);
    const std::string second = PatternBytes(30000, 2);
    Write("first.bin", first);
    Write("second.bin", second);
    // Slow enough that the second run comes while the first writes its pieces.
    platform::File::SetDelayPerTransfer(2000);
    CArchiveEngine writer;
    writer.m_nBufferLimit = 500;
    writer.m_bReplaceExisting = 1;
    std::atomic<EngineResult> packed{EngineResult::Ok};
    std::thread run([&] { packed = PackAll(writer, At("first.bin"), At("photos.vsk"), 10000); });
    if (!WaitForTemporary(".photos.00")) {
        run.join();
        FAIL() << "the first run never wrote a piece";
    }

    // Another pack over it, named in another case, and an unpack of it: each
    // stops before it writes a byte.
    m_engine.m_bReplaceExisting = 1;
    EXPECT_EQ(BeginPackInto("second.bin", 10000, "PHOTOS.VSK"), EngineResult::ArchiveBusy);
    EXPECT_EQ(m_engine.m_strFailureReason, "another Vesk run is writing this archive");
    EXPECT_EQ(m_engine.m_strFailurePath, At("PHOTOS.VSK"));
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    // A description of four pieces there, as a reader could find one.
    Write("photos.vsk", std::string("VESK\x01\x01\x04\x00\x01\x00s", 11));
    m_engine.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    EXPECT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::ArchiveBusy);
    EXPECT_EQ(m_engine.m_strFailureReason, "another Vesk run is writing this archive");
    EXPECT_FALSE(Exists("out.bin"));

    run.join();
    platform::File::SetDelayPerTransfer(0);
    EXPECT_EQ(packed.load(), EngineResult::Ok);
    EXPECT_EQ(UnpackWithNewEngine("photos.vsk"), first);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"first.bin", "photos.001", "photos.002", "photos.003",
                                        "photos.004", "photos.vsk", "second.bin"}));

    // Once the first run has its description, the next pack may go.
    EXPECT_EQ(PackAll(m_engine, At("second.bin"), At("photos.vsk"), 10000), EngineResult::Ok);
    EXPECT_EQ(UnpackWithNewEngine("photos.vsk"), second);
}

TEST_F(OneRunPerArchiveTest, APackMeetingAnUnpackIsRefusedAsReadingAndUnpacksShare) {
    const std::string source = PatternBytes(30000, 3);
    Write("source.bin", source);
    ASSERT_EQ(PackAll(m_engine, At("source.bin"), At("photos.vsk"), 10000), EngineResult::Ok);

    platform::File::SetDelayPerTransfer(2000);
    CArchiveEngine reader;
    reader.m_strDescriptionName = "photos.vsk";
    reader.m_nBufferLimit = 500;
    ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    std::atomic<EngineResult> joined{EngineResult::Ok};
    std::thread run([&] {
        EngineResult result = reader.BeginUnpack(At("out.bin"));
        while (result == EngineResult::NextPiece) {
            result = reader.UnpackNextPiece();
        }
        joined = result;
    });
    if (!WaitForTemporary(".out.bin")) {
        run.join();
        FAIL() << "the unpack never wrote its output";
    }

    m_engine.m_bReplaceExisting = 1;
    EXPECT_EQ(BeginPackInto("source.bin", 5000), EngineResult::ArchiveBusy);
    EXPECT_EQ(m_engine.m_strFailureReason, "another Vesk run is reading this archive");
    // A second reader shares the lock: verify takes it as unpack does.
    CArchiveEngine verifier;
    verifier.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(verifier.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    EXPECT_EQ(verifier.LockArchiveForReading(), EngineResult::Ok);

    run.join();
    platform::File::SetDelayPerTransfer(0);
    EXPECT_EQ(joined.load(), EngineResult::Finished);
    EXPECT_EQ(Read("out.bin"), source);
    // The reader let go when it finished; the verifier still holds its share.
    EXPECT_EQ(BeginPackInto("source.bin", 5000), EngineResult::ArchiveBusy);
    verifier.AbandonRun();
    EXPECT_EQ(BeginPackInto("source.bin", 5000), EngineResult::Ok);
    m_engine.AbandonRun();
}

#ifndef _WIN32 // Windows keeps a file open for reading from being renamed over
TEST_F(OneRunPerArchiveTest, APieceSwappedOrChangedWhileItIsCopiedIsNotJoined) {
    struct Case {
        const char* what;
        bool replace; // another file renamed over it, else written to in place
    };
    for (const Case& c : {Case{"replaced", true}, Case{"written to", false}}) {
        SCOPED_TRACE(c.what);
        const std::string source = PatternBytes(30000, 4);
        Write("source.bin", source);
        {
            CArchiveEngine packer;
            packer.m_bReplaceExisting = 1;
            ASSERT_EQ(PackAll(packer, At("source.bin"), At("photos.vsk"), 10000), EngineResult::Ok);
        }
        const std::string piece2 = Read("photos.002");
        m_engine.m_strDescriptionName = "photos.vsk";
        m_engine.m_nBufferLimit = 500;
        ASSERT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        EngineResult result = m_engine.BeginUnpack(At("out.bin"));
        ASSERT_EQ(result, EngineResult::NextPiece);
        platform::File::SetDelayPerTransfer(2000);
        std::thread swapper([&] {
            // Once part of piece 2 is in the output.
            WaitForTemporary(".out.bin", 10000 - 512 + 1000);
            if (c.replace) {
                Write("other.002", std::string(piece2.size(), 'x'));
                std::filesystem::rename(testing_support::PathOf(At("other.002")),
                                        testing_support::PathOf(At("photos.002")));
            } else {
                // One byte near its end, its length kept.
                std::fstream file(testing_support::PathOf(At("photos.002")),
                                  std::ios::in | std::ios::out | std::ios::binary);
                file.seekp(static_cast<std::streamoff>(piece2.size() - 1));
                file.put(static_cast<char>(piece2.back() ^ 1));
            }
        });
        try {
            result = m_engine.UnpackNextPiece();
        } catch (...) {
            swapper.join();
            throw;
        }
        swapper.join();
        platform::File::SetDelayPerTransfer(0);
        EXPECT_EQ(result, EngineResult::PieceDamaged);
        EXPECT_EQ(m_engine.m_strFailurePath, At("photos.002"));
        EXPECT_EQ(m_engine.m_strFailureReason,
                  "Was replaced or changed while it was copied: the piece is damaged");
        EXPECT_EQ(m_engine.m_nPieceIndex, 1u);
        EXPECT_EQ(m_engine.m_nBytesJoined, 10000u - 512u);
        // The good copy put back is joined in its place.
        Write("photos.002", piece2);
        while (result != EngineResult::Finished && result != EngineResult::Stopped) {
            result = m_engine.UnpackNextPiece();
            ASSERT_NE(result, EngineResult::PieceDamaged);
        }
        EXPECT_EQ(Read("out.bin"), source);
        std::filesystem::remove(testing_support::PathOf(At("out.bin")));
    }
}

#endif

TEST_F(OneRunPerArchiveTest, AnArchiveRewrittenDuringTheJoinGivesNoOutput) {
    struct Case {
        const char* what;
        const char* file;
    };
    for (const Case& c :
         {Case{"description", "photos.vsk"}, Case{"checksums", "photos.vsk.sha256"}}) {
        SCOPED_TRACE(c.what);
        Write("source.bin", PatternBytes(30000, 5));
        {
            CArchiveEngine packer;
            packer.m_bReplaceExisting = 1;
            packer.m_bWriteChecksums = 1;
            ASSERT_EQ(PackAll(packer, At("source.bin"), At("photos.vsk"), 10000), EngineResult::Ok);
        }
        const std::vector<std::string> archive = Listing();
        m_engine.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        EngineResult result = m_engine.BeginUnpack(At("out.bin"));
        ASSERT_EQ(result, EngineResult::NextPiece);
        // The same bytes written again, as a pack of the same source by another
        // user or machine would: it is another file now.
        const std::string bytes = Read(c.file);
        std::filesystem::remove(testing_support::PathOf(At(c.file)));
        Write(c.file, bytes);
        try {
            while (result == EngineResult::NextPiece) {
                result = m_engine.UnpackNextPiece();
            }
            ADD_FAILURE() << "joined with result " << result;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.Path(), At(c.file));
            EXPECT_NE(error.Reason().find("Changed while the archive was unpacked"),
                      std::string::npos)
                << error.Reason();
        }
        m_engine.AbandonRun();
        EXPECT_FALSE(Exists("out.bin"));
        EXPECT_EQ(Listing(), archive);
    }
}

} // namespace
