// The document: the memory table, and a blank description opened while the
// program runs. The Qt build alone: these cases run the program through the
// shell tests' program (tests/shell), which is built for Qt only so far.
#ifndef _WIN32
#include "shell/VeskProgram.h"

namespace {

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        m_program = std::make_unique<VeskProgram>();
        ASSERT_TRUE(m_program->started);
    }
    std::unique_ptr<VeskProgram> m_program;
    ArchiveFiles m_files;
};

TEST_F(DocumentTest, TheMemorySettingGivesTheEnginesBufferLimit) {
    const struct {
        int index;
        std::uint32_t limit;
    } cases[] = {{0, 1048576}, {1, 2097152},  {2, 4194304},
                 {3, 8388608}, {4, 16777216}, {7, 1048576}};
    CVeskDoc& doc = *m_program->Doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        m_program->Frame()->m_settings.m_nMaxMemory = c.index;
        doc.ApplyMemorySetting();
        EXPECT_EQ(doc.m_engine.m_nBufferLimit, c.limit);
        EXPECT_EQ(doc.m_engine.m_nMemoryIndex, c.index);
    }
}

TEST_F(DocumentTest, EachOpenAppliesTheMemorySettingAgain) {
    m_program->Frame()->m_settings.m_nMaxMemory = 4;
    const std::string path = m_files.Write("a.vsk", ArchiveFiles::Binary("a.bin", 1));
    ASSERT_NE(m_program->app.OpenDocumentFile(path), nullptr);
    EXPECT_EQ(m_program->Doc()->m_engine.m_nBufferLimit, 16777216u);
}

TEST_F(DocumentTest, ABlankDescriptionOpenedWhileRunningIsRefusedButItsNameIsTheTitle) {
    const std::string full = m_files.Write("full.vsk", ArchiveFiles::Text("full.iso", 2));
    ASSERT_NE(m_program->app.OpenDocumentFile(full), nullptr);
    const auto rows = m_program->Rows();
    ASSERT_EQ(rows.size(), 3u);

    const std::string blank = m_files.Write("blank.vsk", {});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    EXPECT_EQ(m_program->app.OpenDocumentFile(blank), nullptr);

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style,
              static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    ASSERT_NE(m_program->Frame(), nullptr) << "the running window stays";
    EXPECT_EQ(m_program->Caption(), "blank.vsk - Vesk");
    EXPECT_EQ(m_program->Doc()->m_engine.m_nPieceCount, 0u);
    EXPECT_EQ(m_program->Rows(), rows) << "the list keeps its rows until its next refill";
    m_program->View()->FillList();
    EXPECT_TRUE(m_program->Rows().empty());
}

TEST_F(DocumentTest, TheTitleIsTheNameAfterTheLastSeparator) {
    const struct {
        std::string path;
        std::string title;
    } cases[] = {
        {m_files.Path("dir/photos.vsk"), "photos.vsk"},
        {"photos-nowhere.vsk", "photos-nowhere.vsk"},
        {"/photos-at-root.vsk", "/photos-at-root.vsk"},
    };
    CVeskDoc& doc = *m_program->Doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // None of them exists: the engine says so, and the open goes on.
        CTestSeam::Get().AnswerMessageBox(IDOK);
        EXPECT_TRUE(doc.OnOpenDocument(c.path));
        EXPECT_EQ(doc.GetTitle(), c.title);
        EXPECT_EQ(doc.m_engine.m_strDescriptionName, c.path);
        EXPECT_EQ(m_program->Frame()->GetMessageText(), "Reading Vesk Archive...");
    }
}

} // namespace
#endif
