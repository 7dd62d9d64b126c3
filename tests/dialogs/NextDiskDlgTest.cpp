/*
 * Runs the dialog that asks for the folder of an archive's next piece, and checks that the path it
 * hands back is right for OK, Cancel, Browse, a newly mounted stick and the lost-piece button. The
 * fixture fills in the piece name and the path as a caller would, and Run registers the user's
 * actions before it calls DoModal. Browsing opens a second modal dialog from within the first, so
 * its callback is registered while the first is already running. The dialog object lives for a
 * whole test, and a second run opens with whatever the first left in its members.
 */
#include "dialogs/NextDiskDlg.h"

#include "FolderPicker.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"
#ifndef _WIN32
#include "tests/platform/HangingProbe.h"
#endif
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace dialog_test;
using namespace folder_picker;
using testing_support::PathOf;

std::string FieldText(CWnd& dialog, int nID) {
    return Text(dialog, nID);
}

class NextDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // disk2 is the subdirectory the browsing test picks; the picker lists it because it starts
        // in the current directory, set below.
        std::filesystem::create_directories(PathOf(dir / "disk2"));
        saved = std::filesystem::current_path();
        std::filesystem::current_path(PathOf(dir.Path()));
        // The piece name and the path are the caller's input and must be set before DoModal. The
        // path need not exist: the dialog hands it back as it is.
        dialog.m_strPieceName = "PHOTOS.002";
        dialog.m_strPath = "/media/disk";
    }
    // The current directory is shared by the whole process, so later tests need it put back.
    void TearDown() override { std::filesystem::current_path(saved); }
    int Run(const std::function<int(CNextDiskDlg&)>& user) {
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>(user);
        return dialog.DoModal();
    }

    testing_support::TempDir dir;
    std::filesystem::path saved;
    CNextDiskDlg dialog;
};

TEST_F(NextDisk, ShowsThePieceAsALabelAndReturnsTheDirectoryUntouched) {
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  EXPECT_EQ(dlg.GetWindowText(), "Process Next File");
                  EXPECT_EQ(Text(dlg, IDC_NEXT_PIECE_NAME), "PHOTOS.002");
                  // The piece name is for reading only: it cannot be edited, and the Tab key
                  // passes it by.
                  EXPECT_TRUE(ReadOnly(dlg, IDC_NEXT_PIECE_NAME));
                  EXPECT_FALSE(TabStop(dlg, IDC_NEXT_PIECE_NAME));
                  EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), "/media/disk");
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, "/media/disk");
}

TEST_F(NextDisk, TypedDirectoryComesBackOnOkAndNotOnCancel) {
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  // The field opens holding "/media/disk", so it is emptied first to leave only
                  // the typed path.
                  Clear(dlg, IDC_NEXT_PATH);
                  Type(dlg, IDC_NEXT_PATH, "/mnt/zip");
                  Click(dlg, IDOK);
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, "/mnt/zip");

    // This run opens on the "/mnt/zip" kept by the first; what is typed before the cancel must not
    // replace it.
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  Type(dlg, IDC_NEXT_PATH, "/elsewhere");
                  return IDCANCEL;
              }),
              IDCANCEL);
    EXPECT_EQ(dialog.m_strPath, "/mnt/zip");
}

// The picker gives a file name ending in "Buffer", and only the folder belongs in the field:
// "/tmp/x/disk2/Buffer" becomes "/tmp/x/disk2". For "/Buffer" the separator has to stay, because
// without it nothing would be left of the root.
TEST_F(NextDisk, BrowsingPutsTheChosenDirectoryWithoutItsBufferInTheField) {
    const std::string disk2 = dir / "disk2";
    const std::string root = RootOf(dir.Path());
    struct Case {
        const char* name;
        std::function<void(CWnd&)> choose;
        std::string field;
    };
    const Case cases[] = {
        {"a subdirectory, without a trailing separator",
         [](CWnd& picker) { DoubleClick(picker, "disk2"); }, disk2},
        {"the root, with its separator", [&root](CWnd& picker) { PickDrive(picker, root); }, root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run([&](CNextDiskDlg& dlg) {
                      // Registered before the click on Browse, which returns only after the picker
                      // has closed; the field can therefore be checked right after it.
                      CTestSeam::Get().ExpectDialog([&](CWnd& picker) {
                          c.choose(picker);
                          return static_cast<int>(IDOK);
                      });
                      // Puts other text in the field first, to show that the chosen folder
                      // replaces it and is not added to it.
                      Type(dlg, IDC_NEXT_PATH, "typed before");
                      Click(dlg, IDC_NEXT_BROWSE);
                      EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), c.field);
                      EXPECT_EQ(FieldText(dlg, IDC_NEXT_PIECE_NAME), "PHOTOS.002");
                      return IDOK;
                  }),
                  IDOK);
        EXPECT_EQ(dialog.m_strPath, c.field);
        const CTestSeam::FileDialogCall& call = CTestSeam::Get().FileDialogs().back();
        EXPECT_FALSE(call.bOpen);
        // 70 is OFN_OVERWRITEPROMPT (2), OFN_HIDEREADONLY (4) and OFN_ENABLETEMPLATE (64)
        // together.
        EXPECT_EQ(call.flags, static_cast<DWORD>(70));
        EXPECT_EQ(call.templateName, "1536");
        EXPECT_EQ(call.initialName, "");
        EXPECT_EQ(call.defaultExt, "");
        EXPECT_TRUE(call.filters.empty());
    }
}

// After a cancelled picker the field keeps its path, and OK then returns that path as if Browse
// had not been clicked.
TEST_F(NextDisk, ACancelledPickerLeavesTheFieldAsItWas) {
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  CTestSeam::Get().ExpectDialog([](CWnd&) { return static_cast<int>(IDCANCEL); });
                  Click(dlg, IDC_NEXT_BROWSE);
                  EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), "/media/disk");
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, "/media/disk");
}

// The watch reads the mount table only, off the interface thread: a volume
// that never answers for its room delays neither the dialog nor the stick
// put in meanwhile.
TEST_F(NextDisk, AStickPutInIsFilledInWhileAVolumeDoesNotAnswer) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mount table to plant a stick in, nor a volume probe "
                    "that can be made to hang";
#else
    const std::string root = dir.Path();
    const std::string stick = root + "/media/STICK";
    std::filesystem::create_directories(PathOf(stick));
    // Writes the whole table anew, with or without the stick's line. The stream is a temporary
    // that closes at the end of the statement, so the file is complete when the call returns.
    const auto table = [&](bool withStick) {
        std::ofstream(root + "/mountinfo")
            << "20 1 8:1 / " << root << " rw - ext4 /dev/sda1 rw\n"
            << (withStick ? "30 20 8:17 / " + stick + " rw - vfat /dev/sdb1 rw\n" : "");
    };
    // The dialog must first see a table without the stick, so that the stick is new when it
    // appears.
    table(false);
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = root + "/mountinfo";
    sources.sysDevBlock = root + "/none";
    sources.byLabel = root + "/none";
    sources.removablePlaces = {root + "/media/"};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    // The probe's ten seconds are longer than either wait below, so a watch held up by it could
    // not pass in time.
    testing_support::HangingProbe probe(std::chrono::seconds(10));
    // Stands in for the search for the piece and names the stick as the folder that has it.
    dialog.m_findPiece = [&stick] { return stick; };
    std::string told;
    dialog.m_onFound = [&told](const std::string& folder) { told = folder; };

    ASSERT_EQ(Run([&](CNextDiskDlg& dlg) {
                  // Waits for the opening check to finish before the table changes; otherwise that
                  // check could already read the table with the stick in it.
                  EXPECT_TRUE(WaitFor([&] { return !dlg.IsCheckingVolumes(); }, 2000));
                  table(true);
                  dlg.CheckNewVolumes();
                  // The check works on another thread, so the test waits for the report and only
                  // then reads the field.
                  EXPECT_TRUE(WaitFor([&] { return !told.empty(); }, 2000));
                  EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), stick);
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, stick);
    EXPECT_EQ(told, stick);
    // No volume was asked anything, which shows that the mount table alone was enough.
    EXPECT_TRUE(probe.Asked().empty());
    platform::MountedVolumes::SetSources(previous);
#endif
}

} // namespace

namespace {

// "Piece Lost" beside OK and Cancel, for an archive with recovery data only;
// it ends the dialog with its own answer and leaves the path as it was.
TEST_F(NextDisk, ThePieceLostButtonIsShownOnlyForAnArchiveWithRecoveryData) {
    for (const bool recoverable : {false, true}) {
        SCOPED_TRACE(recoverable);
        // Both rounds use the fixture's one dialog, so the flag and the path are set afresh in
        // each.
        dialog.m_bRecoverable = recoverable;
        dialog.m_strPath = "/media/disk";
        const int answer = Run([&](CNextDiskDlg& dlg) {
            EXPECT_EQ(Shown(dlg, IDC_NEXT_LOST), recoverable);
            EXPECT_TRUE(Shown(dlg, IDOK));
            EXPECT_TRUE(Shown(dlg, IDCANCEL));
            if (!recoverable) {
                // Both returns are cast to int because a lambda without a stated return type needs
                // the same type from each of them.
                return static_cast<int>(IDCANCEL);
            }
            // The typed text makes the check on the path mean something: the lost-piece button
            // must drop it, as Cancel does, and leave "/media/disk".
            Type(dlg, IDC_NEXT_PATH, "/typed");
            Click(dlg, IDC_NEXT_LOST);
            return static_cast<int>(IDOK); // the click ended it first
        });
        // The button's own id is the answer, so a caller can tell a lost piece from OK and from
        // Cancel.
        EXPECT_EQ(answer, recoverable ? IDC_NEXT_LOST : IDCANCEL);
        EXPECT_EQ(dialog.m_strPath, "/media/disk");
    }
}

} // namespace
