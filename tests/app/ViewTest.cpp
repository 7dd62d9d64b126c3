// The list view: its window, the rows it builds from the engine, and the
// Unpack command's state. The Qt build alone: these cases read the list's and
// the bars' widgets through the shell tests' program (tests/shell), which is
// built for Qt only so far.
#ifndef _WIN32
#include "shell/VeskProgram.h"

#include "res/ResourceIds.h"

#include <QFontMetrics>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        m_program = std::make_unique<VeskProgram>();
        ASSERT_TRUE(m_program->started);
        m_view = m_program->View();
    }
    CArchiveEngine& Engine() const { return m_view->GetEngine(); }

    std::unique_ptr<VeskProgram> m_program;
    CVeskView* m_view = nullptr;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(ViewTest, IsAReportListThatKeepsItsSelectionVisible) {
    EXPECT_EQ(m_view->GetStyle(), 0x50800000u | LVS_REPORT | LVS_SHOWSELALWAYS);
}

TEST_F(ViewTest, RowsFollowTheEngine) {
    const struct {
        const char* what;
        EngineMode mode;
        DescriptionFormat format;
        std::vector<std::string> pieces;
        Rows rows;
    } cases[] = {
        {"packed",
         EngineMode::Pack,
         DescriptionFormat::Binary,
         {"photos.001", "photos.002"},
         {{"photos.jpg", "Source File"}, {"photos.001", ""}, {"photos.002", ""}}},
        {"read",
         EngineMode::Unpack,
         DescriptionFormat::Text,
         {"photos.001"},
         {{"photos.jpg", "Vesked File"}, {"photos.001", ""}}},
        {"a stored name but no pieces", EngineMode::Unpack, DescriptionFormat::Binary, {}, {}},
        {"no known form: the packed file alone",
         EngineMode::Unpack,
         static_cast<DescriptionFormat>(0),
         {"photos.001"},
         {{"photos.jpg", "Vesked File"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine().m_nMode = c.mode;
        Engine().m_nFormat = c.format;
        Engine().m_strStoredName = "photos.jpg";
        Engine().m_pieces = c.pieces;
        Engine().m_nPieceCount = static_cast<std::uint32_t>(c.pieces.size());
        m_view->FillList();
        EXPECT_EQ(m_program->Rows(), c.rows);
        for (int i = 0; i < m_program->List().GetItemCount(); ++i) {
            EXPECT_EQ(m_program->List().GetItemState(i, LVIS_STATEIMAGEMASK), 0x1000u);
        }
    }
}

TEST_F(ViewTest, LongPieceNamesAreShortenedInTheMiddleSoTheirNumbersShow) {
    const std::string base = "Holiday photos from the summer at the sea, all of them, unsorted";
    Engine().m_nMode = EngineMode::Unpack;
    Engine().m_nFormat = DescriptionFormat::Binary;
    Engine().m_strStoredName = base + ".tar";
    Engine().m_pieces = {base + ".001", base + ".002"};
    Engine().m_nPieceCount = 2;
    m_view->FillList();
    QTreeWidget* list = m_program->List().GetTree();
    ASSERT_NE(list, nullptr);
    // What each row's name column shows, in the room its column gives.
    const QFontMetrics metrics(list->font());
    const int room =
        list->columnWidth(0) - 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 8;
    for (int row = 0; row < 3; ++row) {
        const QString name = QString::fromStdString(m_program->List().GetItemText(row, 0));
        ASSERT_GT(metrics.horizontalAdvance(name), room) << "the name fits: nothing to shorten";
        const QString shown = metrics.elidedText(name, list->textElideMode(), room);
        EXPECT_TRUE(shown.startsWith("Holiday")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(row == 0   ? ".tar"
                                   : row == 1 ? ".001"
                                              : ".002"))
            << shown.toStdString();
    }
}

TEST_F(ViewTest, UnpackIsEnabledExactlyWhileAnArchiveIsLoaded) {
    for (int loaded : {1, 0, 1}) {
        SCOPED_TRACE(loaded);
        m_view->m_bArchiveLoaded = loaded;
        m_program->Idle();
        EXPECT_EQ(m_program->MenuItem(ID_FILE_UNPACK)->isEnabled(), loaded == 1);
        EXPECT_EQ(m_program->ToolButton(2)->isEnabled(), loaded == 1);
    }
}

TEST_F(ViewTest, ClickingOrDoubleClickingARowDoesNothing) {
    ArchiveFiles files;
    const std::string path = files.Write("photos.vsk", ArchiveFiles::Binary("photos.jpg", 2));
    ASSERT_NE(m_program->app.OpenDocumentFile(path), nullptr);
    const Rows rows = m_program->Rows();
    const std::string status = m_program->Frame()->GetMessageText();

    QTreeWidget* tree = m_program->List().GetTree();
    const QRect row1 = tree->visualItemRect(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row1.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row1.center());

    EXPECT_EQ(m_program->Rows(), rows);
    EXPECT_EQ(m_program->Frame()->GetMessageText(), status);
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
}

} // namespace
#endif
