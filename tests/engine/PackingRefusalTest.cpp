// Runs that BeginPack refuses before anything is created, and what it leaves.
#include "tests/engine/EngineTest.h"

using testing_support::PatternBytes;
using Names = std::vector<std::string>;

// Uses sparse files because some cases need sources of up to about 3 MB of which only the length
// counts.
class PackingRefusalTest : public EngineTest {
protected:
    // Returns void because ASSERT_EQ requires it; a failure there ends this helper, not the test
    // that called it.
    void MakeSparse(const std::string& name, std::uint64_t length) {
        ASSERT_EQ(testing_support::MakeSparseFile(At(name), length), "");
    }
};

// The run's fields are set even though the source cannot be opened, so a caller can tell which
// path failed. The piece list and count of the earlier run must be gone, or its pieces would pass
// for this run's.
TEST_F(PackingRefusalTest, AMissingSourceIsOpenFailedWithTheRunsFieldsSet) {
    m_engine.m_pieces = {"old.001", "old.002"}; // from a finished run
    m_engine.m_nPieceCount = 2;
    EXPECT_EQ(m_engine.BeginPack(At("missing.bin"), "missing.bin", At("new.vsk"), "new.vsk", 777),
              EngineResult::OpenFailed);
    EXPECT_EQ(m_engine.m_nMode, EngineMode::Pack);
    EXPECT_EQ(m_engine.m_strSourcePath, At("missing.bin"));
    EXPECT_EQ(m_engine.m_strSourceName, "missing.bin");
    EXPECT_EQ(m_engine.m_strDescriptionPath, At("new.vsk"));
    EXPECT_EQ(m_engine.m_strDescriptionName, "new.vsk");
    EXPECT_EQ(m_engine.m_strOpenedPath, At("missing.bin"));
    EXPECT_EQ(m_engine.m_nPieceSize, 777u);
    EXPECT_EQ(m_engine.m_nPieceCount, 0u);
    EXPECT_TRUE(m_engine.m_pieces.empty());
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_TRUE(Listing().empty());
}

// With a reserve, the first piece holds the piece size less the reserve, so the piece size must
// exceed it by at least one byte. A binary reserve of 12 rounds up to 512 on 512-byte clusters:
// 512 is refused and 513 leaves one byte. At 13 bytes a piece, 2 + 65,534 * 13 bytes would fit in
// 65,535 pieces without the reserve; with it the first takes one byte and the rest need 65,535
// more, one too many in all.
TEST_F(PackingRefusalTest, SizesThatCannotBePackedAreRefusedAndOpenNothing) {
    // For text the digits of the piece count belong to the reserve: one digit makes 41, five make
    // 45. That is why the rows near the limit use pieces of 46 bytes, which again leave one byte
    // for the first.
    struct Case {
        const char* what;
        DescriptionFormat format;
        std::uint8_t include;
        std::uint32_t cluster;
        std::uint32_t pieceSize;
        std::uint64_t length;
        EngineResult result;
    };
    using R = EngineResult;
    const auto B = DescriptionFormat::Binary;
    const auto T = DescriptionFormat::Text;
    // The source is named "n": binary reserve 1 + 11 = 12; text 1 + 39 + the count's digits.
    const Case cases[] = {
        {"empty source", B, 0, 1, 1000, 0, R::EmptySource},
        {"empty source, text", T, 1, 512, 1000, 0, R::EmptySource},
        {"piece size equal to the reserve", B, 1, 1, 12, 100, R::PieceTooSmall},
        {"piece size one above the reserve", B, 1, 1, 13, 10, R::Ok},
        {"piece size below the reserve", B, 1, 1, 1, 100, R::PieceTooSmall},
        {"piece size equal to the rounded reserve", B, 1, 512, 512, 100, R::PieceTooSmall},
        {"piece size one above the rounded reserve", B, 1, 512, 513, 100, R::Ok},
        {"text piece size equal to its reserve", T, 1, 1, 41, 10, R::PieceTooSmall},
        {"no reserve asked for: a piece of one byte", B, 0, 512, 1, 100, R::Ok},
        {"65,535 pieces", B, 0, 1, 1, 65535, R::Ok},
        {"65,536 pieces", B, 0, 1, 1, 65536, R::TooManyPieces},
        {"65,536 pieces, text", T, 0, 1, 1, 65536, R::TooManyPieces},
        {"65,535 pieces with the reserve", B, 1, 1, 13, 1 + 65534ull * 13, R::Ok},
        {"65,536 pieces only with the reserve", B, 1, 1, 13, 2 + 65534ull * 13, R::TooManyPieces},
        {"65,535 text pieces with the reserve", T, 1, 1, 46, 1 + 65534ull * 46, R::Ok},
        {"65,536 text pieces only with the reserve", T, 1, 1, 46, 2 + 65534ull * 46,
         R::TooManyPieces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name stays "n" in every case because its length is part of the reserve.
        MakeSparse("n", c.length);
        m_engine.m_nFormat = c.format;
        m_engine.m_bIncludeDescription = c.include;
        m_engine.m_nClusterSize = c.cluster;
        EXPECT_EQ(BeginPackInto("n", c.pieceSize), c.result);
        // Only an accepted run keeps its source open; each refusal has to close it again or never
        // open it.
        EXPECT_EQ(m_engine.m_fileIn.IsOpen(), c.result == EngineResult::Ok);
        // Zero after an accepted BeginPack too: no piece has been written yet.
        EXPECT_EQ(m_engine.m_nPieceCount, 0u);
        // Lets go of the source of an accepted run before the next case makes "n" again with
        // another length.
        m_engine.CloseSource();
        // Holds for accepted runs as well: BeginPack by itself adds no file to the folder.
        EXPECT_EQ(Listing(), Names{"n"});
    }
}

// 13 less the reserve of 12 leaves one byte for the first piece, "a"; the second has the full 13
// to use and takes the remaining "bc".
TEST_F(PackingRefusalTest, TheSmallestFirstPieceIsOneByte) {
    Write("n", "abc");
    // Keeps the reserve at 12. Rounded up to a larger cluster it would exceed the piece size, and
    // the run would be refused.
    m_engine.m_nClusterSize = 1;
    ASSERT_EQ(BeginPackInto("n", 13), EngineResult::Ok); // reserve 12
    EXPECT_EQ(PackRest(), NextPiecesThenFinished(2));
    EXPECT_EQ(Read("photos.001"), "a");
    EXPECT_EQ(Read("photos.002"), "bc");
}

// The source is recognised as a file, not by its spelling: a path through "sub/.." or a hard link
// under another name counts as the source too. Only names the run will really write matter, so the
// length of the source decides which piece names are taken.
TEST_F(PackingRefusalTest, ARunThatWouldOverwriteItsSourceIsRefused) {
    struct Case {
        const char* what;
        std::string source;
        std::string link; // a hard link to the source, or ""
        std::string descriptionPath;
        std::string descriptionName;
        std::size_t length; // 1,000-byte pieces, no reserve
        EngineResult result;
    };
    using R = EngineResult;
    // At 1,000 bytes a piece, 500 bytes make one piece, 1,500 two and 2,500 three. Exactly 2,000
    // make two, so a source called photos.003 is out of reach, as is a description called
    // photos.005 beside two pieces.
    const Case cases[] = {
        {"description is the source", "photos.vsk", "", "photos.vsk", "photos.vsk", 1500,
         R::OverwritesSource},
        {"description spelled through ..", "photos.vsk", "", "sub/../photos.vsk", "photos.vsk",
         1500, R::OverwritesSource},
        {"description spelled with //", "photos.vsk", "", "sub//../photos.vsk", "photos.vsk", 1500,
         R::OverwritesSource},
        {"description is a hard link to the source", "data.bin", "photos.vsk", "photos.vsk",
         "photos.vsk", 1500, R::OverwritesSource},
        {"first piece is the source", "photos.001", "", "photos.vsk", "photos.vsk", 500,
         R::OverwritesSource},
        {"last piece is the source", "photos.003", "", "photos.vsk", "photos.vsk", 2500,
         R::OverwritesSource},
        {"a piece is a hard link to the source", "data.bin", "photos.002", "photos.vsk",
         "photos.vsk", 1500, R::OverwritesSource},
        {"description without extension names photos.001", "photos.001", "", "photos", "photos",
         500, R::OverwritesSource},
        {"a piece name the run does not reach", "photos.003", "", "photos.vsk", "photos.vsk", 2000,
         R::Ok},
        {"description named as the first piece", "data.bin", "", "photos.001", "photos.001", 500,
         R::DescriptionIsPiece},
        {"description named as the last piece", "data.bin", "", "photos.002", "photos.002", 1500,
         R::DescriptionIsPiece},
        {"description named as a piece the run does not reach", "data.bin", "", "photos.005",
         "photos.005", 1500, R::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, as the same names serve as source in one row and as link or
        // output in another.
        testing_support::TempDir dir;
        // Has to exist, since some systems resolve "sub/.." by walking through the folder.
        std::filesystem::create_directory(dir / "sub");
        const std::string bytes = PatternBytes(c.length);
        testing_support::WriteBytes(dir / c.source, bytes);
        if (!c.link.empty()) {
            std::filesystem::create_hard_link(dir / c.source, dir / c.link);
        }
        // Declared after the folder and so destroyed before it, which closes the engine's files
        // before the folder is removed.
        CArchiveEngine engine;
        // Without a reserve the piece count follows from the length alone.
        engine.m_bIncludeDescription = 0;
        EXPECT_EQ(engine.BeginPack(dir / c.source, c.source, dir / c.descriptionPath,
                                   c.descriptionName, 1000),
                  c.result);
        EXPECT_EQ(engine.m_fileIn.IsOpen(), c.result == EngineResult::Ok);
        // Both accepted rows, of 2,000 and 1,500 bytes, make two pieces, hence one NextPiece and
        // then Finished. A row with another piece count would need other expectations here.
        if (c.result == EngineResult::Ok) {
            EXPECT_EQ(engine.PackNextPiece(), EngineResult::NextPiece);
            EXPECT_EQ(engine.PackNextPiece(), EngineResult::Finished);
        }
        // Checked after accepted runs too, where the source photos.003 lies right beside the
        // pieces just written.
        EXPECT_EQ(testing_support::ReadBytes(dir / c.source), bytes);
        // Limited to this result because in the OverwritesSource rows photos.001 or photos.002 can
        // be the source itself or its link, and is there from the start.
        if (c.result == EngineResult::DescriptionIsPiece) { // nothing was created
            EXPECT_FALSE(std::filesystem::exists(dir / "photos.001"));
            EXPECT_FALSE(std::filesystem::exists(dir / "photos.002"));
        }
    }
}
