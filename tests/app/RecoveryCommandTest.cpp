// Recovery disks in the window: New with recovery disks asks for each after
// the description and keeps the choice; Unpack of an archive with recovery
// data lets the user say a piece is lost, asks for the recovery disk and
// gives the file back byte for byte.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "dialogs/NextDiskDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/FrameTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace testing_support;
namespace fs = std::filesystem;

// New onto dir/floppy with a prompt for each disk, 8 KB disks and the
// recovery disks typed; gives the boxes' texts.
std::vector<std::string> PackWithRecovery(RunningApp& app, const TempDir& dir,
                                          const std::string& recoveryTyped) {
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, dir / "floppy/holiday");
    seam.AnswerFileDialog(IDOK, dir / "holiday.jpg");
    seam.ExpectDialog<CArchiveParamsDlg>([&](CArchiveParamsDlg& d) {
        Click(d, IDC_DISK_USER);
        Type(d, IDC_SIZE, "8");
        Choose(d, IDC_SIZE_UNIT, 1);
        Click(d, IDC_PROMPT_EACH_FILE);
        d.GetDlgItem(IDC_RECOVERY_DISKS)->SetWindowText("");
        Type(d, IDC_RECOVERY_DISKS, recoveryTyped);
        return IDOK;
    });
    std::vector<std::string> boxes;
    for (int i = 0; i < 12; ++i) {
        seam.AnswerMessageBox([&boxes](const CTestSeam::MessageBoxCall& box) {
            boxes.push_back(box.text);
            return static_cast<int>(IDOK);
        });
    }
    app.New();
    return boxes;
}

TEST(RecoveryCommand, NewAsksForTheRecoveryDiskAndUnpackRebuildsALostPieceFromIt) {
    CTestSeam& seam = CTestSeam::Get();
    seam.Reset();
    TempDir dir;
    fs::create_directory(dir / "floppy");
    fs::create_directory(dir / "restored");
    const std::string original = PatternBytes(25 * 1024 + 333, 9);
    WriteBytes(dir / "holiday.jpg", original);
    RunningApp app;

    const std::vector<std::string> boxes = PackWithRecovery(app, dir, "1");
    ASSERT_EQ(app.Status(), "Vesk Archive Created") << (boxes.empty() ? "" : boxes[0]);
    const std::size_t pieces = app.Engine().m_nPieceCount;
    ASSERT_GE(pieces, 3u);
    // A disk for each piece, disk 1 again for the description, then the recovery disk.
    ASSERT_EQ(boxes.size(), pieces + 2);
    EXPECT_EQ(boxes[pieces], "Insert Disk 1 Again to Continue.");
    EXPECT_EQ(boxes[pieces + 1], "Insert Recovery Disk 1 of 1.");
    for (const char* name : {"holiday.vsk.par2", "holiday.vsk.vol0+1.par2", "holiday.vsk.sha256"}) {
        EXPECT_TRUE(fs::exists(dir / (std::string("floppy/") + name))) << name;
    }
    // Every piece fits its 8 KB disk, the first beside the description's files.
    EXPECT_LT(fs::file_size(dir / "floppy/holiday.002"), 8192u);
    seam.Reset();

    // The choice is kept for the next New.
    seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
        EXPECT_EQ(Text(d, IDC_RECOVERY_DISKS), "1");
        return IDCANCEL;
    });
    EXPECT_FALSE(app.View().AskPackParameters());
    seam.Reset();

    // Piece 2 is lost, and the recovery disk is a folder of its own.
    fs::remove(dir / "floppy/holiday.002");
    fs::create_directory(dir / "recovery");
    fs::rename(dir / "floppy/holiday.vsk.vol0+1.par2", dir / "recovery/holiday.vsk.vol0+1.par2");

    RunningApp later;
    seam.AnswerFileDialog(IDOK, dir / "floppy/holiday.vsk");
    later.Open();
    ASSERT_EQ(later.Status(), "Vesk Archive Loaded");
    seam.AnswerFileDialog(IDOK, dir / "restored/holiday.jpg");
    std::vector<std::string> asked;
    seam.ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
        asked.push_back(Text(dlg, IDC_NEXT_PIECE_NAME));
        EXPECT_TRUE(frame_test::ControlShown(dlg, IDC_NEXT_LOST));
        Click(dlg, IDC_NEXT_LOST);
        return static_cast<int>(IDOK); // the click ended it first
    });
    seam.ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
        asked.push_back(Text(dlg, IDC_NEXT_PIECE_NAME));
        EXPECT_FALSE(frame_test::ControlShown(dlg, IDC_NEXT_LOST));
        dlg.GetDlgItem(IDC_NEXT_PATH)->SetWindowText("");
        Type(dlg, IDC_NEXT_PATH, dir / "recovery");
        return static_cast<int>(IDOK);
    });
    later.Unpack();
    EXPECT_EQ(asked,
              (std::vector<std::string>{AsPromptShowsIt("holiday.002"), "holiday.vsk.vol*.par2"}));
    EXPECT_EQ(later.Status(), "Vesk Archive Unpacked");
    EXPECT_EQ(ReadBytes(dir / "restored/holiday.jpg"), original);
    EXPECT_TRUE(seam.MessageBoxes().empty());
    EXPECT_FALSE(seam.HasUnansweredScripts());
    // The rebuild's folder is gone, and the disks were not written to.
    EXPECT_FALSE(fs::exists(dir / "restored/.holiday.jpg.vesk-rebuild"));
    EXPECT_FALSE(fs::exists(dir / "floppy/holiday.002"));
}

TEST(RecoveryCommand, MoreRecoveryDisksThanThreeAreRefusedBeforeAnythingIsWritten) {
    CTestSeam& seam = CTestSeam::Get();
    seam.Reset();
    TempDir dir;
    fs::create_directory(dir / "floppy");
    WriteBytes(dir / "holiday.jpg", PatternBytes(5000, 3));
    RunningApp app;
    const std::vector<std::string> boxes = PackWithRecovery(app, dir, "4");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Recovery disks: from 0 to 3. With more, PAR 2.0 cannot rebuild every "
                        "choice of lost disks.");
    EXPECT_TRUE(fs::is_empty(dir / "floppy"));
    seam.Reset();
}

} // namespace
