#include "dialogs/NextDiskDlg.h"

#include "FolderPicker.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"
#include "tests/platform/HangingProbe.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace dialog_test;
using namespace folder_picker;

std::string FieldText(CWnd& dialog, int nID) {
    return Control<QLineEdit>(dialog, nID).text().toStdString();
}

class NextDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("disk2"));
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        dialog.m_strPieceName = "PHOTOS.002";
        dialog.m_strPath = "/media/disk";
    }
    void TearDown() override { QDir::setCurrent(saved); }
    int Run(const std::function<int(CNextDiskDlg&)>& user) {
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>(user);
        return dialog.DoModal();
    }

    QTemporaryDir dir;
    QString saved;
    CNextDiskDlg dialog;
};

TEST_F(NextDisk, ShowsThePieceAsALabelAndReturnsTheDirectoryUntouched) {
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  EXPECT_EQ(dlg.GetDialogWidget()->windowTitle(), "Process Next File");
                  auto& name = Control<QLineEdit>(dlg, IDC_NEXT_PIECE_NAME);
                  EXPECT_EQ(name.text(), "PHOTOS.002");
                  EXPECT_TRUE(name.isReadOnly());
                  EXPECT_FALSE(name.focusPolicy() & Qt::TabFocus);
                  EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), "/media/disk");
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, "/media/disk");
}

TEST_F(NextDisk, TypedDirectoryComesBackOnOkAndNotOnCancel) {
    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  Control<QLineEdit>(dlg, IDC_NEXT_PATH).clear();
                  Type(dlg, IDC_NEXT_PATH, "/mnt/zip");
                  Click(dlg, IDOK);
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, "/mnt/zip");

    ASSERT_EQ(Run([](CNextDiskDlg& dlg) {
                  Type(dlg, IDC_NEXT_PATH, "/elsewhere");
                  return IDCANCEL;
              }),
              IDCANCEL);
    EXPECT_EQ(dialog.m_strPath, "/mnt/zip");
}

TEST_F(NextDisk, BrowsingPutsTheChosenDirectoryWithoutItsBufferInTheField) {
    const std::string disk2 = dir.path().toStdString() + "/disk2";
    struct Case {
        const char* name;
        std::function<void(CWnd&)> choose;
        std::string field;
    };
    const Case cases[] = {
        {"a subdirectory, without a trailing separator",
         [](CWnd& picker) { DoubleClick(picker, "disk2"); }, disk2},
        {"the root, with its separator", [](CWnd& picker) { PickDrive(picker, "/"); }, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run([&](CNextDiskDlg& dlg) {
                      CTestSeam::Get().ExpectDialog([&](CWnd& picker) {
                          c.choose(picker);
                          return static_cast<int>(IDOK);
                      });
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
        EXPECT_EQ(call.flags, static_cast<DWORD>(70));
        EXPECT_EQ(call.templateName, "1536");
        EXPECT_EQ(call.initialName, "");
        EXPECT_EQ(call.defaultExt, "");
        EXPECT_TRUE(call.filters.empty());
    }
}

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
    const std::string root = dir.path().toStdString();
    const std::string stick = root + "/media/STICK";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(stick)));
    const auto table = [&](bool withStick) {
        std::ofstream(root + "/mountinfo")
            << "20 1 8:1 / " << root << " rw - ext4 /dev/sda1 rw\n"
            << (withStick ? "30 20 8:17 / " + stick + " rw - vfat /dev/sdb1 rw\n" : "");
    };
    table(false);
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = root + "/mountinfo";
    sources.sysDevBlock = root + "/none";
    sources.byLabel = root + "/none";
    sources.removablePlaces = {root + "/media/"};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    testing_support::HangingProbe probe(std::chrono::seconds(10));
    dialog.m_findPiece = [&stick] { return stick; };
    std::string told;
    dialog.m_onFound = [&told](const std::string& folder) { told = folder; };

    ASSERT_EQ(Run([&](CNextDiskDlg& dlg) {
                  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsCheckingVolumes(); }, 2000));
                  table(true);
                  dlg.CheckNewVolumes();
                  EXPECT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 2000));
                  EXPECT_EQ(FieldText(dlg, IDC_NEXT_PATH), stick);
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strPath, stick);
    EXPECT_EQ(told, stick);
    EXPECT_TRUE(probe.Asked().empty());
    platform::MountedVolumes::SetSources(previous);
}

} // namespace

namespace {

// "Piece Lost" beside OK and Cancel, for an archive with recovery data only;
// it ends the dialog with its own answer and leaves the path as it was.
TEST_F(NextDisk, ThePieceLostButtonIsShownOnlyForAnArchiveWithRecoveryData) {
    for (const bool recoverable : {false, true}) {
        SCOPED_TRACE(recoverable);
        dialog.m_bRecoverable = recoverable;
        dialog.m_strPath = "/media/disk";
        const int answer = Run([&](CNextDiskDlg& dlg) {
            QWidget& lost = Control<QWidget>(dlg, IDC_NEXT_LOST);
            EXPECT_EQ(lost.isVisible(), recoverable);
            EXPECT_TRUE(Control<QWidget>(dlg, IDOK).isVisible());
            EXPECT_TRUE(Control<QWidget>(dlg, IDCANCEL).isVisible());
            if (!recoverable) {
                return static_cast<int>(IDCANCEL);
            }
            Type(dlg, IDC_NEXT_PATH, "/typed");
            Click(dlg, IDC_NEXT_LOST);
            return static_cast<int>(IDOK); // the click ended it first
        });
        EXPECT_EQ(answer, recoverable ? IDC_NEXT_LOST : IDCANCEL);
        EXPECT_EQ(dialog.m_strPath, "/media/disk");
    }
}

} // namespace
