// The Open command driven as a user drives it: the menu command, the file
// dialog, then what the list, the title, the status bar and the Unpack item show.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "framework/FrameTestDriver.h"
#include "framework/TestSeam.h"
#include "framework/WinApp.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

using namespace testing_support;
using Rows = std::vector<std::vector<std::string>>;

// Builds the text form of a description with CRLF line ends: for 3 pieces the header ends in
// Files=3, then come the joined file's name and an empty line.
std::string Text(const std::string& name, unsigned pieces) {
    return "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=" + std::to_string(pieces) + "\r\n" + name +
           "\r\n\r\n";
}

// The tests that loop over cases start a further RunningApp for each one, while the others use
// app. As dir is declared first, it outlives app.
class OpenCommand : public ::testing::Test {
protected:
    // Whether the Unpack menu item is enabled after the idle pass.
    bool UnpackEnabled() const {
        // The item's state is read straight after this idle pass, so call the helper after the
        // command whose effect is wanted.
        AfxGetApp()->OnIdle(0);
        return frame_test::CommandEnabled(app.Frame(), ID_FILE_UNPACK);
    }
    TempDir dir;
    RunningApp app;
};

TEST_F(OpenCommand, ListsEitherFormWithItsTitleAndEnablesUnpack) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    // Both descriptions name photos.bin and 3 pieces, so the expected rows differ only through the
    // description's own file name.
    const Case cases[] = {{"photos.vsk", BinaryDescription("photos.bin", 3)},
                          {"notes.vsk", Text("photos.bin", 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Empties the recorded calls, so that front() below is the dialog of this case.
        CTestSeam::Get().Reset();
        RunningApp run;
        WriteBytes(dir / c.file, c.bytes);
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / c.file);
        run.Open();

        const std::string title(c.file);
        // Piece names come from the description's file name and not from the name inside it:
        // notes.vsk gives notes.001 to notes.003, though the joined file is photos.bin.
        const std::string stem = title.substr(0, title.find('.'));
        const Rows expected = {{"photos.bin", "Vesked File"},
                               {stem + ".001", ""},
                               {stem + ".002", ""},
                               {stem + ".003", ""}};
        EXPECT_EQ(run.Rows(), expected);
        EXPECT_EQ(run.Doc().GetTitle(), c.file);
        EXPECT_EQ(run.Status(), "Vesk Archive Loaded");
        EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());

        const CTestSeam::FileDialogCall& call = CTestSeam::Get().FileDialogs().front();
        EXPECT_TRUE(call.bOpen);
        EXPECT_EQ(call.title, "Open Vesk Archive");
        EXPECT_EQ(call.defaultExt, "vsk");
        EXPECT_EQ(call.initialName, "");
        EXPECT_EQ(call.initialDir, "");
        // OFN_EXPLORER is masked out, so it may be set or not; apart from it, OFN_FILEMUSTEXIST
        // must be the only flag.
        EXPECT_EQ(call.flags & ~OFN_EXPLORER, OFN_FILEMUSTEXIST);
        const std::vector<std::pair<std::string, std::string>> filters = {
            {"Vesk Archives (*.vsk)", "*.vsk"}, {"All Files (*.*)", "*.*"}};
        EXPECT_EQ(call.filters, filters);
    }
}

TEST_F(OpenCommand, ShowsReadingWhileTheListIsRefilledThenLoaded) {
    WriteBytes(dir / "photos.vsk", BinaryDescription("photos.bin", 2));
    std::vector<std::string> whileRowsAppear;
    // Installed before Open, because the callback samples the status bar at each row insertion;
    // afterwards only the final text could be seen.
    frame_test::WatchRowsInserted(app.View().GetListCtrl(),
                                  [&] { whileRowsAppear.push_back(app.Status()); });
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "photos.vsk");
    app.Open();
    // Three samples for two pieces: one for the joined file's row and one for each piece.
    EXPECT_EQ(whileRowsAppear, std::vector<std::string>(3, "Reading Vesk Archive..."));
    EXPECT_EQ(app.Status(), "Vesk Archive Loaded");
}

TEST_F(OpenCommand, CancelKeepsTheRowsButDisablesUnpack) {
    WriteBytes(dir / "photos.vsk", BinaryDescription("photos.bin", 2));
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "photos.vsk");
    app.Open();
    // Unpack has to be enabled here, or finding it disabled at the end would not show that the
    // cancel did it.
    ASSERT_TRUE(UnpackEnabled());
    // A copy taken before the second Open, to compare with the list after the cancel.
    const Rows before = app.Rows();

    CTestSeam::Get().AnswerFileDialog(IDCANCEL);
    app.Open();
    EXPECT_EQ(app.Status(), "Open Vesk Archive Aborted");
    EXPECT_EQ(app.Rows(), before);
    EXPECT_EQ(app.Doc().GetTitle(), "photos.vsk");
    EXPECT_FALSE(UnpackEnabled());
}

// The status and title come out the same whether or not a box was shown; what tells the cases
// apart is the box. The empty file gives none.
TEST_F(OpenCommand, AnEmptyUnreadableOrForeignFileStillCountsAsLoaded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> boxes;
        std::string linkTo; // the file is a link to this instead
    };
    const Case cases[] = {
        {"empty.vsk", "", {}, ""},
        {"letter.vsk",
         "Dear reader,\r\nthis is no archive.\r\n",
         {"This is not a valid vesk file, or the package is damaged\n"},
         ""},
#ifndef _WIN32 // Windows has no file whose reading fails so, to link to
        // Reading it fails with an I/O error, as on a damaged disk.
        {"unreadable.vsk",
         "",
         {dir / "unreadable.vsk" + "\nInput/output error\n\n" + CVeskDoc::kUnreadableText},
         "/proc/self/mem"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        // Each case starts with its own window, so the rows seen come from this case's two opens.
        RunningApp run;
        // An archive shown before: a failed read leaves no pieces to show.
        WriteBytes(dir / "old.vsk", BinaryDescription("old.bin", 1));
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "old.vsk");
        run.Open();
        // One row for old.bin and one for its single piece. This makes the later check for an
        // empty list mean that rows were really removed.
        ASSERT_EQ(run.Rows().size(), 2u);

        if (c.linkTo.empty()) {
            WriteBytes(dir / c.name, c.bytes);
        } else {
            // The link bears the case's name, and the title is expected to show that name rather
            // than the target's.
            std::filesystem::create_symlink(c.linkTo, dir / c.name);
        }
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / c.name);
        // One answer is scripted for each expected box: none for the empty file, one for the
        // letter.
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        run.Open();
        std::vector<std::string> boxes;
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            boxes.push_back(box.text);
        }
        // Whole lists are compared, so an additional box fails the case as surely as a wrong text.
        EXPECT_EQ(boxes, c.boxes);
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            EXPECT_EQ(box.caption, "Vesk");
        }
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_EQ(run.Doc().GetTitle(), c.name);
        // Loaded is expected here even after a box has reported that the file could not be used.
        EXPECT_EQ(run.Status(), "Vesk Archive Loaded");
    }
}

} // namespace
