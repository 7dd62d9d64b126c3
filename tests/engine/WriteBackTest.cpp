// Write-back: every finished piece, and the output as each piece is joined to
// it, is handed to the device at once rather than left for the last flush.
#include "platform/File.h"
#include "tests/engine/EngineTest.h"

using testing_support::PatternBytes;

namespace {

using Paths = std::vector<std::string>;

} // namespace

class WriteBackTest : public EngineTest {
protected:
    void SetUp() override { platform::File::RecordWriteBackRequests(&m_requests); }
    void TearDown() override {
        platform::File::RecordWriteBackRequests(nullptr);
        EngineTest::TearDown();
    }

    Paths m_requests; // every file StartWriteBack was asked for, in order
};

TEST_F(WriteBackTest, EachCompletePieceIsHandedOverOnceAndACutOneNever) {
    const std::string source = PatternBytes(3000, 5);
    for (const bool checksums : {false, true}) {
        SCOPED_TRACE(checksums ? "with checksums" : "without checksums");
        m_requests.clear();
        m_engine.m_bReplaceExisting = 1;
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bWriteChecksums = checksums ? 1 : 0;
        m_engine.m_nBufferLimit = 400; // several transfers per piece, still one request
        Write("data.bin", source);
        ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);

        EXPECT_EQ(PackRest(), NextPiecesThenFinished(3));
        EXPECT_EQ(m_requests, (Paths{At("photos.001"), At("photos.002"), At("photos.003")}));
        EXPECT_EQ(Read("photos.003"), source.substr(2000));
    }

    // A piece that is cut short is removed, not written back.
    m_requests.clear();
    m_engine.m_bWriteChecksums = 0;
    Write("data.bin", source);
    ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    SetLength("data.bin", 1500);
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::UnexpectedEnd);
    EXPECT_EQ(m_requests, Paths{At("photos.001")});
    m_engine.CloseSource();
}

TEST_F(WriteBackTest, TheOutputIsHandedOverAfterEveryJoinedPieceBeforeItTakesItsName) {
    const Paths pieces{PatternBytes(700, 1), PatternBytes(700, 2), PatternBytes(300, 3)};
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Write("photos.00" + std::to_string(i + 1), pieces[i]);
        joined += pieces[i];
    }
    Write("photos.vsk", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=3\r\nsource.bin\r\n\r\n");
    m_engine.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("photos.vsk")), EngineResult::Ok);

    m_engine.m_nBufferLimit = 256;
    ASSERT_EQ(m_engine.BeginUnpack(At("out.bin")), EngineResult::NextPiece);
    EXPECT_EQ(m_requests, Paths{At("out.bin")});
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::NextPiece);
    EXPECT_FALSE(Exists("out.bin")); // handed over while still under its temporary name
    EXPECT_EQ(m_engine.UnpackNextPiece(), EngineResult::Finished);
    EXPECT_EQ(m_requests, Paths(3, At("out.bin")));
    EXPECT_EQ(Read("out.bin"), joined);
}
