/*
 * Runs the folder picker against real temporary directories and checks its lists, the path it
 * shows and the file name it gives back. The picker is a save dialog whose hidden name field holds
 * "Buffer", so a chosen folder comes back as that folder plus "Buffer". The fixture makes the
 * directories and the current directory the picker starts in, and its Run waits for the drives
 * list before the user's actions begin. Tests that need particular volumes write a mount table of
 * their own and point the process-wide sources of MountedVolumes at it before running the picker,
 * then put the former sources back.
 */
#include "dialogs/FolderDlg.h"

#include "FolderPicker.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"
#include "platform/DriveRoots.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QDialog>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace folder_picker;
using testing_support::kSeparator;
using testing_support::PathOf;

// That the dialog is still on the screen. The Windows half never shows the
// seam's dialog: there a dialog that stayed open shows in what the next
// click does.
void ExpectStillShown([[maybe_unused]] CDialog& dlg) {
#ifndef _WIN32
    // A click that left the dialog open must not have hidden its widget.
    EXPECT_TRUE(dlg.GetDialogWidget()->isVisible());
#endif
}

// A picker as the next-disk dialog makes it, started in a temporary
// directory with two subdirectories (it starts in the current directory).
class FolderPicker : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes alpha and inner in one call; inner gives the tests a second level to go down to
        // and come up from.
        std::filesystem::create_directories(PathOf(dir / "alpha/inner"));
        std::filesystem::create_directories(PathOf(dir / "Beta"));
        // The old directory is noted before the change, as TearDown goes back to it.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(PathOf(dir.Path()));
        // The picker is run as an old-style dialog with the template IDD_FOLDER. Clearing
        // OFN_EXPLORER leaves exactly the three flags given to the constructor, which the first
        // test compares.
        picker.m_ofn.Flags &= ~OFN_EXPLORER;
        picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FOLDER);
    }
    // The current directory belongs to the whole process, so it is put back before the next test;
    // TearDown also runs before the fixture's members, dir among them, are destroyed.
    void TearDown() override { std::filesystem::current_path(saved); }
    // An empty name stands for the temporary directory itself.
    std::string Path(const std::string& name) const {
        return name.empty() ? dir.Path() : dir / name;
    }
    // Runs the picker with the user's actions, once its drives list is in
    // (the volumes are read on a thread of their own).
    int Run(const std::function<int(COldStyleFileDialog&)>& user) {
        CTestSeam::Get().ExpectDialog<COldStyleFileDialog>([this, user](COldStyleFileDialog& dlg) {
            // Without this wait a test could read or pick from a drives list that is still to
            // change. EXPECT is used because the ASSERT macros return nothing and cannot stand in
            // a function that returns int; after a timeout the user's actions still run.
            EXPECT_TRUE(WaitFor([this] { return !picker.IsListingVolumes(); }, 5000));
            return user(dlg);
        });
        return picker.DoModal();
    }

    testing_support::TempDir dir;
    std::filesystem::path saved;
    // FALSE makes it a save dialog, so OK can give the name of a file that does not exist, and
    // OFN_OVERWRITEPROMPT makes it ask first when the file does exist.
    CFolderDlg picker{FALSE, nullptr, nullptr,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE};
};

TEST_F(FolderPicker, ShowsOnlyTheDirectoryControlsAndTheOpenDirectory) {
    ASSERT_EQ(
        Run([&](COldStyleFileDialog& dlg) {
            // The title reads "Open" although the picker was made as a save dialog, as the bOpen
            // check further down shows.
            EXPECT_EQ(dlg.GetWindowText(), "Open");
            for (int id :
                 {IDC_FOLDER_FILES, IDC_FOLDER_TYPES, IDC_FOLDER_NAME, IDC_FOLDER_TYPE_LABEL,
                  IDC_FOLDER_NAME_LABEL, IDC_FOLDER_HELP, IDC_FOLDER_READ_ONLY}) {
                EXPECT_FALSE(Shown(dlg, id)) << id;
            }
            // 1 and 2 are the OK and Cancel buttons.
            for (int id : {IDC_FOLDER_DIRECTORIES, IDC_FOLDER_PATH, IDC_FOLDER_DRIVES, 1, 2}) {
                EXPECT_TRUE(Shown(dlg, id)) << id;
            }
            // The name field is hidden but not empty: its text is what OK adds to the open folder.
            EXPECT_EQ(Text(dlg, IDC_FOLDER_NAME), "Buffer");
            EXPECT_TRUE(HasFocus(dlg, IDC_FOLDER_DIRECTORIES));
            EXPECT_EQ(ShownPath(dlg), Path(""));
            // The components from the drive's root down, then the subdirectories.
            const std::string root = RootOf(dir.Path());
            // Builds the expected rows from the path. For "/tmp/x1" the root "/" comes first, then
            // the loop cuts out "tmp" and "x1", giving three rows.
            std::vector<std::string> expected{root};
            for (std::size_t start = root.size(); start < dir.Path().size();) {
                std::size_t end = dir.Path().find(kSeparator, start);
                // The last component has no separator after it, so it runs to the end of the path.
                end = end == std::string::npos ? dir.Path().size() : end;
                // Two separators in a row would give an empty component, which gets no row.
                if (end > start) {
                    expected.push_back(dir.Path().substr(start, end - start));
                }
                start = end + 1;
            }
            // Counted before the subdirectories are added, because the selected row is the last
            // component, the open directory: with three components that is row 2.
            const auto components = expected.size();
            // alpha before Beta is an order that ignores case; comparing the bytes would put the
            // capital B first.
            expected.push_back("alpha");
            expected.push_back("Beta");
            EXPECT_EQ(Rows(dlg), expected);
            EXPECT_EQ(Selected(dlg, IDC_FOLDER_DIRECTORIES), static_cast<int>(components) - 1);
            return IDCANCEL;
        }),
        IDCANCEL);
    // A cancelled picker gives no file name, not even the "Buffer" its name field held.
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
                  // With inner open, alpha becomes one of the components above it, so the next
                  // double-click on alpha goes up a level and not down.
                  DoubleClick(dlg, "inner");
                  // Up again through the components of the open directory.
                  DoubleClick(dlg, "alpha");
                  EXPECT_EQ(ShownPath(dlg), Path("alpha"));
                  return IDOK;
              }),
              IDOK);
    EXPECT_EQ(picker.m_ofn.lpstrFile, Path("alpha/Buffer"));
    // The name is only a way to hand back the folder: the picker creates no such file. As none
    // exists in alpha, no question about replacing it comes up either.
    EXPECT_FALSE(std::filesystem::exists(PathOf(Path("alpha/Buffer"))));
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
}

// The components of the open directory and the closed subdirectories alpha and Beta are all
// measured against row 0, the root.
TEST_F(FolderPicker, OpenAndClosedFolderRowsAreEquallyHigh) {
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  // The components of the open directory, then alpha and Beta.
                  const std::vector<std::string> rows = Rows(dlg);
                  const int height = RowRect(dlg, IDC_FOLDER_DIRECTORIES, 0).Height();
                  // Rows without any height would also be equal, so the reference height is
                  // checked first.
                  EXPECT_GT(height, 0);
                  for (std::size_t row = 1; row < rows.size(); ++row) {
                      EXPECT_EQ(
                          RowRect(dlg, IDC_FOLDER_DIRECTORIES, static_cast<int>(row)).Height(),
                          height)
                          << rows[row];
                  }
                  return IDCANCEL;
              }),
              IDCANCEL);
}

// The drives list opens on the roots the system reports ("/" on POSIX, every
// drive letter on Windows); the drive of a folder opens its root.
TEST_F(FolderPicker, TheDrivesListStartsWithTheRootsAndTheRootDriveOpensTheRoot) {
    const std::vector<std::string> roots = platform::DriveRoots();
    const std::string root = RootOf(dir.Path());
    ASSERT_FALSE(roots.empty());
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  const std::vector<std::string> items = Items(dlg, IDC_FOLDER_DRIVES);
                  // Only as many items as there are roots are compared, because mounted volumes
                  // may follow them. The smaller of the two sizes keeps the range inside the list;
                  // a list that is too short then simply differs from the roots.
                  EXPECT_EQ(std::vector<std::string>(
                                items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   items.size(), roots.size()))),
                            roots);
                  // Open in the temporary directory: its drive is the one shown.
                  EXPECT_EQ(Text(dlg, IDC_FOLDER_DRIVES), root);
                  PickDrive(dlg, root);
                  EXPECT_EQ(ShownPath(dlg), root);
                  EXPECT_EQ(Rows(dlg).front(), root);
                  return IDOK;
              }),
              IDOK);
    // The root ends in its own separator, so none is added: "/" gives "/Buffer".
    EXPECT_EQ(picker.m_ofn.lpstrFile, root + "Buffer");
}

// The two answers are lined up in advance and used in turn: No to the first OK, which keeps the
// picker open, and Yes to the second, which ends it. The file must hold the same bytes at the end,
// as Yes only settles the name.
TEST_F(FolderPicker, AsksBeforeReplacingAFileNamedBufferAndWritesNothingToIt) {
    const std::string content("not to be touched\n");
    testing_support::WriteBytes(Path("Buffer"), content);

    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerMessageBox(IDNO);
    seam.AnswerMessageBox(IDYES);
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  Click(dlg, IDOK); // No: the picker stays open
                  ExpectStillShown(dlg);
                  // Exactly one question so far, so the second one counted below belongs to the
                  // second click.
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
    EXPECT_EQ(testing_support::ReadBytes(Path("Buffer")), content);
}

// Needs no picker, as DrivesFromMountTable takes the table as text. The root is there even for an
// empty table; what is mounted at /mnt or below /media, /run/media or /mnt is added once each, in
// order of path and not of the table. /mediafoo and /srv/mnt only look alike and are left out.
TEST(FolderDrives, TheRootAndWhatIsMountedWhereRemovableDisksAppear) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mount table: its drives are the drive letters";
#endif
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> drives;
    };
    // Each table line gives the device, the mount point, the file system type, the options and two
    // numbers. Blanks and backslashes in a mount point are written in octal, so \040 must come
    // back as a blank and \134 as a backslash.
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
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mount table to plant volumes in: its drives are the "
                    "drive letters the system reports";
#endif
    const std::string stick = Path("media/u/STICK2");
    const std::string fixed = Path("data");
    std::filesystem::create_directories(PathOf(stick + "/photos"));
    std::filesystem::create_directories(PathOf(fixed));
    std::filesystem::create_directories(PathOf(Path("by-label")));
    // An empty file plays the stick's device; the mount table and the label link both lead to it.
    testing_support::WriteBytes(Path("sdb1"), "");
    // A label is the name of a link to its device, as in /dev/disk/by-label, so this link gives
    // sdb1 the label HOLIDAY.
    std::filesystem::create_symlink(PathOf(Path("sdb1")), PathOf(Path("by-label/HOLIDAY")));
    // Lines in the format of /proc/self/mountinfo: after the ids and the device number come the
    // root within the volume and the mount point, and after the dash the type and the device.
    testing_support::WriteBytes(Path("mountinfo"),
                                "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n21 20 8:2 / " + fixed +
                                    " rw - ext4 /dev/sda2 rw\n30 20 8:17 / " + stick +
                                    " rw - vfat " + Path("sdb1") + " rw\n");
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = Path("mountinfo");
    // Nothing named "none" is made in the temporary directory, so this source has nothing to
    // offer.
    sources.sysDevBlock = Path("none");
    sources.byLabel = Path("by-label");
    // The stick is mounted below this place and the fixed disk is not, which sets the two apart.
    sources.removablePlaces = {Path("media/")};
    // SetSources gives back the sources it replaces; they are kept to be put back after the run.
    const auto previous = platform::MountedVolumes::SetSources(sources);
    picker.ProposeStartFolder(stick + "/photos");

    const std::string stickShown = "HOLIDAY (" + stick + ")";
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  // The stick by its label and mount point, a fixed disk by its mount point.
                  EXPECT_EQ(Items(dlg, IDC_FOLDER_DRIVES),
                            (std::vector<std::string>{"/", fixed, stickShown}));
                  // Open in a folder on the stick: the stick is the drive shown.
                  EXPECT_EQ(Selected(dlg, IDC_FOLDER_DRIVES), 2);
                  PickDrive(dlg, fixed);
                  EXPECT_EQ(ShownPath(dlg), fixed);
                  PickDrive(dlg, stickShown);
                  // Picking the stick opens its mount point, not the photos folder the picker
                  // started in.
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
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mount table to plant volumes in: its drives are the "
                    "drive letters the system reports";
#endif
    const std::string fixed = Path("data");
    std::filesystem::create_directories(PathOf(fixed));
    testing_support::WriteBytes(Path("mountinfo"),
                                "20 1 254:0 / / rw - ext4 /dev/vda rw\n"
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
                                    fixed + "/again rw - ext4 /dev/sda2 rw\n");
    platform::MountedVolumes::Sources sources;
    sources.mountInfo = Path("mountinfo");
    sources.sysDevBlock = Path("none");
    // No labels here, so the fixed disk has to appear by its bare mount point.
    sources.byLabel = Path("none");
    sources.removablePlaces = {};
    const auto previous = platform::MountedVolumes::SetSources(sources);
    picker.ProposeStartFolder(fixed);

    std::vector<std::string> items;
    ASSERT_EQ(Run([&](COldStyleFileDialog& dlg) {
                  // The items are copied out while the dialog is open, as the list is gone once it
                  // has closed; the comparison can then wait until the sources are back.
                  items = Items(dlg, IDC_FOLDER_DRIVES);
                  return IDCANCEL;
              }),
              IDCANCEL);
    platform::MountedVolumes::SetSources(previous);
    EXPECT_EQ(items, (std::vector<std::string>{"/", fixed}));
}
