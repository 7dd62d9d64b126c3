// The document: the memory table, and a blank description opened while the
// program runs.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace testing_support;

// Drives the running program's document through its memory setting and through opening description
// files, then reads the results from the engine, the frame and the list. Each test writes its
// input into the fixture's own folder, and message box answers are queued before the call that
// raises the box.
class DocumentTest : public ::testing::Test {
protected:
    // Writes the file into the test's folder; gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        WriteBytes(dir / name, bytes);
        return dir / name;
    }
    // The count goes only into the Files= line: Text("full.iso", 2) names one stored file and
    // declares two pieces.
    static std::string Text(const std::string& storedName, int count) {
        return "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=" + std::to_string(count) + "\r\n" +
               storedName + "\r\n\r\n";
    }

    // Declared before app, so it is destroyed after it: the folder object outlives the running
    // program.
    TempDir dir;
    RunningApp app;
};

TEST_F(DocumentTest, TheMemorySettingGivesTheEnginesBufferLimit) {
    // Index 0 gives 1 MiB and each step up to 4 doubles it (1048576 * 16 = 16777216). Index 7 is
    // out of range: the limit falls back to 1 MiB, yet the engine still records 7.
    const struct {
        int index;
        std::uint32_t limit;
    } cases[] = {{0, 1048576}, {1, 2097152},  {2, 4194304},
                 {3, 8388608}, {4, 16777216}, {7, 1048576}};
    CVeskDoc& doc = app.Doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        app.Frame().m_settings.m_nMaxMemory = c.index;
        doc.ApplyMemorySetting();
        EXPECT_EQ(doc.m_engine.m_nBufferLimit, c.limit);
        EXPECT_EQ(doc.m_engine.m_nMemoryIndex, c.index);
    }
}

TEST_F(DocumentTest, EachOpenAppliesTheMemorySettingAgain) {
    // Only the setting changes here; the new limit has to reach the engine through the open
    // itself.
    app.Frame().m_settings.m_nMaxMemory = 4;
    const std::string path = Write("a.vsk", BinaryDescription("a.bin", 1));
    ASSERT_NE(app.App().OpenDocumentFile(path), nullptr);
    EXPECT_EQ(app.Doc().m_engine.m_nBufferLimit, 16777216u);
}

TEST_F(DocumentTest, ABlankDescriptionOpenedWhileRunningIsRefusedButItsNameIsTheTitle) {
    const std::string full = Write("full.vsk", Text("full.iso", 2));
    ASSERT_NE(app.App().OpenDocumentFile(full), nullptr);
    const auto rows = app.Rows();
    // One row for the stored file and one for each of its two pieces.
    ASSERT_EQ(rows.size(), 3u);

    const std::string blank = Write("blank.vsk", {});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    EXPECT_EQ(app.App().OpenDocumentFile(blank), nullptr);

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style,
              static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    ASSERT_NE(app.App().GetMainWnd(), nullptr) << "the running window stays";
    EXPECT_EQ(app.Frame().GetWindowText(), "blank.vsk - Vesk");
    EXPECT_EQ(app.Doc().m_engine.m_nPieceCount, 0u);
    // The engine already counts no pieces, but the rows are a copy that only FillList rebuilds.
    EXPECT_EQ(app.Rows(), rows) << "the list keeps its rows until its next refill";
    app.View().FillList();
    EXPECT_TRUE(app.Rows().empty());
}

TEST_F(DocumentTest, TheTitleIsTheNameAfterTheLastSeparator) {
    const struct {
        std::string path;
        // A separator in first position is not cut off, so the last case keeps its slash.
        std::string title;
    } cases[] = {
        {dir / "dir/photos.vsk", "photos.vsk"},
        {"photos-nowhere.vsk", "photos-nowhere.vsk"},
        {"/photos-at-root.vsk", "/photos-at-root.vsk"},
    };
    CVeskDoc& doc = app.Doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // None of them exists: the engine says so, and the open goes on.
        CTestSeam::Get().AnswerMessageBox(IDOK);
        EXPECT_TRUE(doc.OnOpenDocument(c.path));
        EXPECT_EQ(doc.GetTitle(), c.title);
        // The engine keeps the whole path; only the title is shortened.
        EXPECT_EQ(doc.m_engine.m_strDescriptionName, c.path);
        EXPECT_EQ(app.Frame().GetMessageText(), "Reading Vesk Archive...");
    }
}

} // namespace
