// The engine as a whole: what construction gives, and CloseSource.
#include "tests/engine/EngineTest.h"

// Uses an engine of its own, so TearDown, which looks only at m_engine, does not compare this
// one's piece count with its list.
TEST_F(EngineTest, ANewEngineHoldsNoArchive) {
    CArchiveEngine engine;
    EXPECT_TRUE(engine.m_pieces.empty());
    EXPECT_EQ(engine.m_nPieceCount, 0u);
    EXPECT_EQ(engine.m_nFormat, DescriptionFormat::Binary);
    EXPECT_EQ(engine.m_bIncludeDescription, 1);
    EXPECT_EQ(engine.m_nBufferLimit, 2079152u);
    for (const std::string* text :
         {&engine.m_strNextPieceDir, &engine.m_strArchiveDir, &engine.m_strSourcePath,
          &engine.m_strSourceName, &engine.m_strDescriptionPath, &engine.m_strDescriptionName,
          &engine.m_strStoredName, &engine.m_strOpenedPath}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_FALSE(engine.m_fileDescription.IsOpen());
    EXPECT_FALSE(engine.m_fileIn.IsOpen());
    EXPECT_FALSE(engine.m_fileOut.IsOpen());
}

TEST_F(EngineTest, CloseSourceClosesTheSourceAndNothingElse) {
    m_engine.CloseSource(); // nothing open: does nothing
    Write("data.bin", "0123456789");
    m_engine.m_bIncludeDescription = 0;
    // Ten bytes in pieces of 4 make 4, 4 and 2, so the first piece ends with NextPiece and the run
    // is still unfinished when the source is closed.
    ASSERT_EQ(BeginPackInto("data.bin", 4), EngineResult::Ok);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    m_engine.CloseSource();
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    // The progress of the run outlives the close: one piece listed, 4 bytes read.
    EXPECT_EQ(m_engine.m_pieces, std::vector<std::string>{"photos.001"});
    EXPECT_EQ(m_engine.m_nBytesRead, 4u);
    // Closing twice must be harmless too; TearDown then fails the test if either call showed a
    // message box.
    m_engine.CloseSource();
}
