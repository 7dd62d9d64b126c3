// The whole way a user goes: split a file onto a disk folder with prompting,
// open the archive, and unpack it into another folder.
#include "RunningApp.h"

#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace testing_support;

// Runs once the Open and Unpack commands are in: enable it then.
TEST(Journey, NewOpenAndUnpackGiveBackTheFileByteForByte) {
    struct Case {
        const char* name;
        bool text;
        bool include;
    };
    const Case cases[] = {
        {"binary description beside the first piece", false, true},
        {"text description on its own disk", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam& seam = CTestSeam::Get();
        seam.Reset();
        TempDir dir;
        std::filesystem::create_directory(dir / "floppy");
        std::filesystem::create_directory(dir / "restored");
        const std::string original = PatternBytes(5 * 1024 + 333, 7);
        WriteBytes(dir / "holiday.jpg", original);
        RunningApp app;

        // New: the description onto the disk folder, 2 KB pieces, a prompt per disk.
        seam.AnswerFileDialog(IDOK, dir / "floppy/holiday");
        seam.AnswerFileDialog(IDOK, dir / "holiday.jpg");
        seam.ExpectDialog<CArchiveParamsDlg>([&](CArchiveParamsDlg& d) {
            Click(d, IDC_DISK_USER);
            Click(d, IDC_WRITE_CHECKSUMS); // off: the pieces byte for byte as without one
            Type(d, IDC_SIZE, "2");
            Choose(d, IDC_SIZE_UNIT, 1);
            if (!c.include) {
                Click(d, IDC_INCLUDE_DESCRIPTION);
            }
            if (c.text) {
                Click(d, IDC_TEXT_FORMAT);
            }
            Click(d, IDC_PROMPT_EACH_FILE);
            return IDOK;
        });
        for (int i = 0; i < 4; ++i) {
            seam.AnswerMessageBox(IDOK); // three disks, then the description's
        }
        app.New();
        ASSERT_EQ(app.Status(), "Vesk Archive Created");
        const std::size_t pieces = app.Engine().m_nPieceCount;
        ASSERT_EQ(pieces, 3u);
        EXPECT_EQ(seam.MessageBoxes().size(), pieces + 1);
        EXPECT_EQ(seam.MessageBoxes().back().text, c.include
                                                       ? "Insert Disk 1 Again to Continue."
                                                       : "Insert Blank Disk for VESK (.vsk) file.");
        seam.Reset();

        // A fresh start of the program opens the archive from the disk folder.
        RunningApp later;
        seam.AnswerFileDialog(IDOK, dir / "floppy/holiday.vsk");
        later.Open();
        EXPECT_EQ(later.Status(), "Vesk Archive Loaded");
        const auto rows = later.Rows();
        ASSERT_EQ(rows.size(), pieces + 1);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"holiday.jpg", "Vesked File"}));
        EXPECT_EQ(rows[1][0], "holiday.001");

        seam.AnswerFileDialog(IDOK, dir / "restored/holiday.jpg");
        later.Unpack();
        EXPECT_EQ(later.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(ReadBytes(dir / "restored/holiday.jpg"), original);
        EXPECT_TRUE(seam.MessageBoxes().empty());
        EXPECT_FALSE(seam.HasUnansweredScripts());
    }
}

} // namespace
