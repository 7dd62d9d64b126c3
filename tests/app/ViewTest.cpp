// The list view: its window, the rows it builds from the engine, and the
// Unpack command's state.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "framework/DialogTestDriver.h"
#include "framework/FrameTestDriver.h"
#include "framework/TestSeam.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Drives a running application's list view from inside the process and checks what its list
// control, menu and toolbar then show. The tests that need some state either write the engine's
// fields or the view's loaded flag directly, or open a description written to a temporary folder.
// After a direct write the test itself calls FillList or OnIdle before it reads the window.
// GoogleTest builds a new fixture, and so a new RunningApp, for each test, and SetUp points m_view
// into it.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { m_view = &app.View(); }
    CArchiveEngine& Engine() const { return m_view->GetEngine(); }

    RunningApp app;
    CVeskView* m_view = nullptr;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(ViewTest, IsAReportListThatKeepsItsSelectionVisible) {
    // The number is WS_CHILD, WS_VISIBLE and WS_BORDER together; equality also fails on any style
    // bit beyond those listed.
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
    // All cases share one window, and each overwrites every engine field used here, so a refill
    // must also drop old rows: the third expects none after the second showed two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine().m_nMode = c.mode;
        Engine().m_nFormat = c.format;
        Engine().m_strStoredName = "photos.jpg";
        Engine().m_pieces = c.pieces;
        Engine().m_nPieceCount = static_cast<std::uint32_t>(c.pieces.size());
        m_view->FillList();
        EXPECT_EQ(app.Rows(), c.rows);
        for (int i = 0; i < m_view->GetListCtrl().GetItemCount(); ++i) {
            // Bits 12 to 15 hold a one-based state image index, so 0x1000 is image 1.
            EXPECT_EQ(m_view->GetListCtrl().GetItemState(i, LVIS_STATEIMAGEMASK), 0x1000u);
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
    // What each row's name column shows, in the room its column gives.
    for (int row = 0; row < 3; ++row) {
        const std::string name = m_view->GetListCtrl().GetItemText(row, 0);
        const std::string shown = frame_test::ShownText(m_view->GetListCtrl(), row, 0);
        // A name that fits whole would pass the checks below without any shortening, so the test
        // stops here.
        ASSERT_LT(shown.size(), name.size()) << "the name is shown whole: " << shown;
        EXPECT_EQ(shown.rfind("Holiday", 0), 0u) << shown;
        const std::string end = row == 0 ? ".tar" : row == 1 ? ".001" : ".002";
        // The length is compared first because the unsigned subtraction would wrap for a text
        // shorter than the ending.
        EXPECT_TRUE(shown.size() >= end.size() &&
                    shown.compare(shown.size() - end.size(), end.size(), end) == 0)
            << shown;
    }
}

TEST_F(ViewTest, UnpackIsEnabledExactlyWhileAnArchiveIsLoaded) {
    for (int loaded : {1, 0, 1}) {
        SCOPED_TRACE(loaded);
        m_view->m_bArchiveLoaded = loaded;
        // MFC updates toolbar buttons during idle processing, so this pass must follow the flag
        // change and precede the reads.
        app.App().OnIdle(0);
        EXPECT_EQ(dialog_test::MenuItemEnabled(app.Frame(), ID_FILE_UNPACK), loaded == 1);
        EXPECT_EQ(frame_test::ToolButtonEnabled(app.Frame(), ID_FILE_UNPACK), loaded == 1);
    }
}

TEST_F(ViewTest, ClickingOrDoubleClickingARowDoesNothing) {
    TempDir dir;
    WriteBytes(dir / "photos.vsk", BinaryDescription("photos.jpg", 2));
    ASSERT_NE(app.App().OpenDocumentFile(dir / "photos.vsk"), nullptr);
    // Taken after the open, so only changes made by the click count.
    const Rows rows = app.Rows();
    const std::string status = app.Status();

    frame_test::ClickRow(m_view->GetListCtrl(), 1, true);

    EXPECT_EQ(app.Rows(), rows);
    EXPECT_EQ(app.Status(), status);
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
}

} // namespace
