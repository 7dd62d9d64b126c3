#include "dialogs/FolderDlg.h"

#include "FolderPicker.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace folder_picker;

// A picker as the next-disk dialog makes it, started in a temporary
// directory with two subdirectories (it starts in the current directory).
class FolderPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("alpha/inner"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("Beta"));
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        picker.m_ofn.Flags &= ~OFN_EXPLORER;
        picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FOLDER);
    }
    void TearDown() override { QDir::setCurrent(saved); }
    std::string Path(const std::string& name) const {
        return dir.path().toStdString() + (name.empty() ? "" : "/" + name);
    }
    // Runs the picker with the user's actions, once its drives list is in
    // (the volumes are read on a thread of their own).
    int Run(const std::function<int(COldStyleFileDialog&)>& user) {
        CTestSeam::Get().ExpectDialog<COldStyleFileDialog>([this, user](COldStyleFileDialog& dlg) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !picker.IsListingVolumes(); }, 5000));
            return user(dlg);
        });
        return picker.DoModal();
    }

    QTemporaryDir dir;
    QString saved;
    CFolderDlg picker{FALSE, nullptr, nullptr,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE};
};

TEST_F(FolderPicker, ShowsOnlyTheDirectoryControlsAndTheOpenDirectory) {
    ASSERT_EQ(
        Run([&](COldStyleFileDialog& dlg) {
            EXPECT_EQ(dlg.GetDialogWidget()->windowTitle().toStdString(), "Open");
            for (int id :
                 {IDC_FOLDER_FILES, IDC_FOLDER_TYPES, IDC_FOLDER_NAME, IDC_FOLDER_TYPE_LABEL,
                  IDC_FOLDER_NAME_LABEL, IDC_FOLDER_HELP, IDC_FOLDER_READ_ONLY}) {
                EXPECT_TRUE(Control(dlg, id).isHidden()) << id;
            }
            for (int id : {IDC_FOLDER_DIRECTORIES, IDC_FOLDER_PATH, IDC_FOLDER_DRIVES, 1, 2}) {
                EXPECT_FALSE(Control(dlg, id).isHidden()) << id;
            }
            EXPECT_EQ(Control<QLineEdit>(dlg, IDC_FOLDER_NAME).text(), "Buffer");
            EXPECT_EQ(dlg.GetDialogWidget()->focusWidget(), &Control(dlg, IDC_FOLDER_DIRECTORIES));
            EXPECT_EQ(ShownPath(dlg), Path(""));
            // The components from the root down, then the subdirectories.
            std::vector<std::string> expected{"/"};
            for (const QString& part : dir.path().split('/', Qt::SkipEmptyParts)) {
                expected.push_back(part.toStdString());
            }
            const auto components = expected.size();
            expected.push_back("alpha");
            expected.push_back("Beta");
            EXPECT_EQ(Rows(dlg), expected);
            EXPECT_EQ(Control<QListWidget>(dlg, IDC_FOLDER_DIRECTORIES).currentRow(),
                      static_cast<int>(components) - 1);
            return IDCANCEL;
        }),
        IDCANCEL);
    EXPECT_EQ(picker.m_ofn.lpstrFile, "");
    const CTestSeam::FileDialogCall& call = CTestSeam::Get().FileDialogs().back();
    EXPECT_EQ(call.templateName, "1536");
    EXPECT_FALSE(call.bOpen);
    EXPECT_EQ(call.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE);
}

TEST_F(FolderPicker, OkGivesBufferInTheDirectoryTheUserOpened) {
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  DoubleClick(dlg, "alpha");
                  EXPECT_EQ(ShownPath(dlg), Path("alpha"));
                  EXPECT_EQ(Rows(dlg).back(), "inner");
                  DoubleClick(dlg, "inner");
                  // Up again through the components of the open directory.
                  DoubleClick(dlg, "alpha");
                  EXPECT_EQ(ShownPath(dlg), Path("alpha"));
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(picker.m_ofn.lpstrFile, Path("alpha/Buffer"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("alpha/Buffer"))));
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
}

TEST_F(FolderPicker, OpenAndClosedFolderRowsAreEquallyHigh) {
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  auto& list = Control<QListWidget>(dlg, IDC_FOLDER_DIRECTORIES);
                  list.doItemsLayout();
                  // The components of the open directory, then alpha and Beta.
                  const int height = list.visualItemRect(list.item(0)).height();
                  for (int row = 1; row < list.count(); ++row) {
                      EXPECT_EQ(list.visualItemRect(list.item(row)).height(), height)
                          << list.item(row)->text().toStdString();
                  }
                  return IDCANCEL;
              }),
              IDCANCEL);
}

TEST_F(FolderPicker, TheRootDriveOpensTheRoot) {
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  auto& drives = Control<QComboBox>(dlg, IDC_FOLDER_DRIVES);
                  EXPECT_EQ(drives.itemText(0), "/");
                  PickDrive(dlg, "/");
                  EXPECT_EQ(ShownPath(dlg), "/");
                  EXPECT_EQ(Rows(dlg).front(), "/");
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(picker.m_ofn.lpstrFile, "/Buffer");
}

TEST_F(FolderPicker, AsksBeforeReplacingAFileNamedBufferAndWritesNothingToIt) {
    const QByteArray content("not to be touched\n");
    QFile buffer(QString::fromStdString(Path("Buffer")));
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    buffer.write(content);
    buffer.close();

    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerMessageBox(IDNO);
    seam.AnswerMessageBox(IDYES);
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  Click(dlg, IDOK); // No: the picker stays open
                  EXPECT_TRUE(dlg.GetDialogWidget()->isVisible());
                  EXPECT_EQ(seam.MessageBoxes().size(), 1u);
                  Click(dlg, IDOK); // Yes
                  return IDOK;
              }),
              IDOK);
    ASSERT_EQ(seam.MessageBoxes().size(), 2u);
    EXPECT_EQ(seam.MessageBoxes()[0].text,
              Path("Buffer") + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(seam.MessageBoxes()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(picker.m_ofn.lpstrFile, Path("Buffer"));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(buffer.readAll(), content);
}

TEST(FolderDrives, TheRootAndWhatIsMountedWhereRemovableDisksAppear) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> drives;
    };
    const Case cases[] = {
        {"no table", "", {"/"}},
        {"system mounts only",
         "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n"
         "/dev/sda2 /home ext4 rw 0 0\n",
         {"/"}},
        {"removable places",
         "/dev/sdb1 /media/ann/DISK vfat rw 0 0\n/dev/sdc1 /run/media/bob/ZIP vfat rw 0 0\n"
         "/dev/sdd1 /mnt vfat rw 0 0\n/dev/sde1 /mnt/floppy vfat rw 0 0\n",
         {"/", "/media/ann/DISK", "/mnt", "/mnt/floppy", "/run/media/bob/ZIP"}},
        {"escaped blanks and backslashes",
         "/dev/sdb1 /media/ann/MY\\040DISK vfat rw 0 0\n/dev/sdc1 /mnt/a\\134b vfat rw 0 0\n",
         {"/", "/media/ann/MY DISK", "/mnt/a\\b"}},
        {"look-alikes and repeats",
         "x /mediafoo ext4 rw 0 0\nx /srv/mnt ext4 rw 0 0\nx /media/d vfat rw 0 0\n"
         "x /media/d vfat rw 0 0\n",
         {"/", "/media/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(COldStyleFileDialog::DrivesFromMountTable(c.table), c.drives);
    }
}

} // namespace

// The drives list offers the mounted volumes of a made-up mount table: the
// root, a fixed disk by its mount point, a stick by its label and mount point.
TEST_F(FolderPicker, TheDrivesAreTheMountedVolumesAndASticksLabelIsShown) {
    const std::string stick = Path("media/u/STICK2");
    const std::string fixed = Path("data");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(stick + "/photos")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fixed)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("by-label"))));
    QFile(QString::fromStdString(Path("sdb1"))).open(QIODevice::WriteOnly);
    QFile::link(QString::fromStdString(Path("sdb1")),
                QString::fromStdString(Path("by-label/HOLIDAY")));
    QFile table(QString::fromStdString(Path("mountinfo")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n21 20 8:2 / " + fixed +
                 " rw - ext4 /dev/sda2 rw\n30 20 8:17 / " + stick + " rw - vfat " + Path("sdb1") +
                 " rw\n")
                    .c_str());
    table.close();
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = Path("mountinfo");
    sources.sysDevBlock = Path("none");
    sources.byLabel = Path("by-label");
    sources.removablePlaces = {Path("media/")};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    picker.ProposeStartFolder(stick + "/photos");

    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  auto& drives = Control<QComboBox>(dlg, IDC_FOLDER_DRIVES);
                  std::vector<std::string> items;
                  for (int i = 0; i < drives.count(); ++i) {
                      items.push_back(drives.itemText(i).toStdString());
                  }
                  EXPECT_EQ(items, (std::vector<std::string>{"/", fixed, stick}));
                  // Open in a folder on the stick: the stick is the drive shown.
                  EXPECT_EQ(drives.currentText().toStdString(), stick);
                  auto* names = qobject_cast<QStyledItemDelegate*>(drives.view()->itemDelegate());
                  EXPECT_NE(names, nullptr);
                  if (names != nullptr) {
                      EXPECT_EQ(names->displayText(drives.itemText(2), QLocale()).toStdString(),
                                "HOLIDAY (" + stick + ")");
                      EXPECT_EQ(names->displayText(drives.itemText(1), QLocale()).toStdString(),
                                fixed);
                  }
                  PickDrive(dlg, fixed);
                  EXPECT_EQ(ShownPath(dlg), fixed);
                  PickDrive(dlg, stick);
                  EXPECT_EQ(ShownPath(dlg), stick);
                  return IDOK;
              }),
              IDOK);
    platform::MountedVolumes::SetSources(previous);
    EXPECT_EQ(picker.m_ofn.lpstrFile, stick + "/Buffer");
}

// A container's or a desktop's mount table: the kernel's mounts (among them
// the tmpfs at /sys/fs/cgroup), a mount point listed twice and a disk bound
// at a second place do not crowd the drives list.
TEST_F(FolderPicker, TheDrivesShowEachVolumeOnceAndNoKernelMounts) {
    const std::string fixed = Path("data");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fixed)));
    QFile table(QString::fromStdString(Path("mountinfo")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(("20 1 254:0 / / rw - ext4 /dev/vda rw\n"
                 "26 20 0:24 / /proc rw - proc proc rw\n"
                 "27 20 0:25 / /sys rw - sysfs sysfs rw\n"
                 "30 28 0:27 / /dev/shm rw - tmpfs tmpfs rw\n"
                 "35 30 0:31 / /dev/shm rw - tmpfs tmpfs rw\n"
                 "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
                 "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw\n"
                 "38 20 0:34 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                 "39 20 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
                 "40 20 8:2 / " +
                 fixed +
                 " rw - ext4 /dev/sda2 rw\n"
                 "41 20 8:2 /sub " +
                 fixed + "/again rw - ext4 /dev/sda2 rw\n")
                    .c_str());
    table.close();
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = Path("mountinfo");
    sources.sysDevBlock = Path("none");
    sources.byLabel = Path("none");
    sources.removablePlaces = {};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    picker.ProposeStartFolder(fixed);

    std::vector<std::string> items;
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  auto& drives = Control<QComboBox>(dlg, IDC_FOLDER_DRIVES);
                  for (int i = 0; i < drives.count(); ++i) {
                      items.push_back(drives.itemText(i).toStdString());
                  }
                  return IDCANCEL;
              }),
              IDCANCEL);
    platform::MountedVolumes::SetSources(previous);
    EXPECT_EQ(items, (std::vector<std::string>{"/", fixed}));
}
