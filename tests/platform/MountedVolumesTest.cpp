// The mounted volumes from a made-up system: a mount table, sysfs and the
// label folder, with temporary folders standing for the mount points.
#include "platform/MountedVolumes.h"
#include "platform/VolumeWatch.h"
#include "tests/platform/HangingProbe.h"
#include "tests/platform/SlowMount.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using platform::MountedVolumes;
using platform::Volume;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace fs = std::filesystem;

class MountedVolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "Windows lists its drives itself; there is no mount table to make up";
#endif
        for (const char* dir :
             {"mnt/root", "mnt/media/u/STICK", "mnt/card", "mnt/usbdisk", "mnt/space dir",
              "sys/devices/pci0/block/sda/sda1", "sys/devices/pci0/usb1/1-1/block/sdb/sdb1",
              "sys/devices/platform/mmc0/block/mmcblk0/mmcblk0p1",
              "sys/devices/pci0/block/sdc/sdc1", "sys/dev/block", "dev", "by-label"}) {
            fs::create_directories(m_dir / dir);
        }
        WriteBytes(m_dir / "sys/devices/pci0/block/sda/removable", "0\n");
        WriteBytes(m_dir / "sys/devices/pci0/block/sdc/removable", "1\n");
        const std::pair<const char*, const char*> devices[] = {
            {"8:1", "pci0/block/sda/sda1"},
            {"8:17", "pci0/usb1/1-1/block/sdb/sdb1"},
            {"179:1", "platform/mmc0/block/mmcblk0/mmcblk0p1"},
            {"8:33", "pci0/block/sdc/sdc1"},
        };
        for (const auto& [id, path] : devices) {
            fs::create_directory_symlink(m_dir / ("sys/devices/" + std::string(path)),
                                         m_dir / ("sys/dev/block/" + std::string(id)));
        }
        for (const char* device : {"sda1", "sdb1", "mmcblk0p1", "sdc1"}) {
            WriteBytes(m_dir / ("dev/" + std::string(device)), "");
        }
        fs::create_symlink(m_dir / "dev/sdb1", m_dir / "by-label/MY\\x20STICK");
        Table({
            "22 28 0:21 / /proc rw - proc proc rw",
            "28 1 8:1 / " + m_dir / "mnt/root" + " rw - ext4 " + m_dir / "dev/sda1" + " rw",
            "40 28 8:17 / " + m_dir / "mnt/media/u/STICK" + " rw - vfat " + m_dir / "dev/sdb1" +
                " rw",
            "41 28 179:1 / " + m_dir / "mnt/card" + " rw shared:5 - exfat " +
                m_dir / "dev/mmcblk0p1" + " rw",
            "42 28 8:33 / " + m_dir / "mnt/space\\040dir" + " rw - ext4 " + m_dir / "dev/sdc1" +
                " rw",
            "43 28 0:50 / " + m_dir / "gone" + " rw - tmpfs tmpfs rw", // no such folder
        });
        MountedVolumes::Sources sources;
        sources.mountInfo = m_dir / "mountinfo";
        sources.sysDevBlock = m_dir / "sys/dev/block";
        sources.byLabel = m_dir / "by-label";
        sources.removablePlaces = {m_dir / "mnt/media/"};
        m_previous = MountedVolumes::SetSources(sources);
    }
    void TearDown() override {
        MountedVolumes::SetSources(m_previous);
    }

    void Table(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        WriteBytes(m_dir / "mountinfo", text);
    }

    TempDir m_dir;
    MountedVolumes::Sources m_previous;
};

TEST_F(MountedVolumesTest, ListsMountsWithTheirKindLabelAndSpace) {
    struct Expected {
        std::string mountPoint;
        std::string fileSystem;
        std::string label;
        bool removable;
        std::string name;
    };
    const Expected expected[] = {
        {m_dir / "mnt/root", "ext4", "", false, "root"},                     // removable 0
        {m_dir / "mnt/media/u/STICK", "vfat", "MY STICK", true, "MY STICK"}, // USB, labelled
        {m_dir / "mnt/card", "exfat", "", true, "card"},                     // on an MMC bus
        {m_dir / "mnt/space dir", "ext4", "", true, "space dir"},            // removable 1
    };
    const std::vector<Volume> volumes = MountedVolumes::List();
    ASSERT_EQ(volumes.size(), std::size(expected)); // proc and the vanished mount left out
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(volumes[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(volumes[i].fileSystem, expected[i].fileSystem);
        EXPECT_EQ(volumes[i].label, expected[i].label);
        EXPECT_EQ(volumes[i].removable, expected[i].removable);
        EXPECT_EQ(volumes[i].DisplayName(), expected[i].name);
        EXPECT_GT(volumes[i].totalBytes, 0u); // the real folder's file system
        EXPECT_GT(volumes[i].blockSize, 0u);
    }
    EXPECT_EQ(volumes[1].id, "8:17");
    EXPECT_EQ(volumes[1].device, m_dir / "dev/sdb1");

    auto holding = MountedVolumes::Holding(m_dir / "mnt/media/u/STICK/photos/photos.001");
    ASSERT_TRUE(holding.has_value());
    EXPECT_EQ(holding->mountPoint, m_dir / "mnt/media/u/STICK");
    EXPECT_FALSE(MountedVolumes::Holding(m_dir / "mnt/media/u/STICKY").has_value());
}

TEST_F(MountedVolumesTest, AWatchSaysWhichVolumesAppearedSinceItWasMade) {
    platform::VolumeWatch watch;
    EXPECT_TRUE(watch.Appeared().empty());
    fs::create_directories(m_dir / "mnt/media/u/DISK2");
    // Stick 1 comes out, disk 2 goes in; the card is swapped for another at its place.
    Table({
        "28 1 8:1 / " + m_dir / "mnt/root" + " rw - ext4 " + m_dir / "dev/sda1" + " rw",
        "44 28 8:49 / " + m_dir / "mnt/media/u/DISK2" + " rw - vfat /dev/sdd1 rw",
        "45 28 179:9 / " + m_dir / "mnt/card" + " rw - exfat /dev/mmcblk1p1 rw",
    });
    const std::vector<Volume> appeared = watch.Appeared();
    ASSERT_EQ(appeared.size(), 2u);
    EXPECT_EQ(appeared[0].mountPoint, m_dir / "mnt/media/u/DISK2");
    EXPECT_TRUE(appeared[0].removable); // mounted below the media folder
    EXPECT_EQ(appeared[1].mountPoint, m_dir / "mnt/card");
    watch.Reset();
    EXPECT_TRUE(watch.Appeared().empty());
}

// The system's own volumes, as a program finds them where it runs: every one
// with a root, a size and a unit of allocation, the one that holds a folder,
// and the room there.
TEST(MountedVolumesOfTheSystemTest, TheFolderOfATestIsOnAListedVolumeWithRoomAndBlocks) {
    TempDir dir;
    const std::vector<Volume> volumes = MountedVolumes::List();
#ifndef _WIN32
    ASSERT_FALSE(volumes.empty());
#endif
    for (const Volume& volume : volumes) {
        SCOPED_TRACE(volume.mountPoint);
        EXPECT_FALSE(volume.mountPoint.empty());
        EXPECT_FALSE(volume.id.empty());
        EXPECT_GT(volume.blockSize, 0u);
        EXPECT_FALSE(volume.DisplayName().empty());
#ifdef _WIN32
        EXPECT_TRUE(volume.removable); // Windows lists its removable drives only
#endif
    }
    const std::string canonical =
        testing_support::Utf8Of(fs::canonical(testing_support::PathOf(dir.Path())));
    const auto holding = MountedVolumes::Holding(canonical);
    ASSERT_TRUE(holding.has_value()) << canonical;
#ifndef _WIN32
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const Volume& volume) {
        return volume.mountPoint == holding->mountPoint;
    }));
#else
    // The fixed drive of the temporary folder, asked about by itself.
    EXPECT_FALSE(holding->removable);
    EXPECT_FALSE(holding->id.empty());
    EXPECT_GT(holding->blockSize, 0u);
    // A drive: its letter's root, found without regard to case or separator.
    ASSERT_EQ(holding->mountPoint.size(), 3u);
    EXPECT_EQ(holding->mountPoint.substr(1), ":\\");
    EXPECT_EQ(std::toupper(static_cast<unsigned char>(canonical[0])), holding->mountPoint[0]);
    std::string lower = canonical;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    std::replace(lower.begin(), lower.end(), '\\', '/');
    const auto spelt = MountedVolumes::Holding(lower);
    ASSERT_TRUE(spelt.has_value()) << lower;
    EXPECT_EQ(spelt->mountPoint, holding->mountPoint);
#endif
    const auto space = MountedVolumes::SpaceAt(dir.Path());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_GT(space->blockSize, 0u);
    EXPECT_FALSE(MountedVolumes::SpaceAt(dir / "no-such-folder" + "/deeper").has_value());
}

// Which file systems a list shows: the kernel's own and the network's never
// (nor a FUSE program's, such as sshfs), a FUSE disk (fuseblk) and every
// local one always; a folder the user points into is found on any of them.
TEST_F(MountedVolumesTest, NetworkAndKernelFileSystemsStayOutOfTheListsButAreFoundWhenPointedInto) {
    const std::pair<const char*, bool> kinds[] = {
        {"ext4", true},        {"vfat", true},     {"exfat", true},        {"ntfs3", true},
        {"fuseblk", true},     {"btrfs", true},    {"tmpfs", true},        {"iso9660", true},
        {"nfs", false},        {"nfs4", false},    {"cifs", false},        {"smb3", false},
        {"fuse.sshfs", false}, {"fuse", false},    {"fuse.rclone", false}, {"9p", false},
        {"sysfs", false},      {"cgroup2", false},
    };
    std::vector<std::string> lines;
    int mountId = 100;
    for (const auto& [kind, listed] : kinds) {
        const std::string folder = m_dir / ("mnt/kinds/" + std::string(kind));
        fs::create_directories(folder);
        lines.push_back(std::to_string(mountId) + " 28 0:" + std::to_string(mountId) + " / " +
                        folder + " rw - " + kind + " server:/share rw");
        ++mountId;
    }
    Table(lines);
    for (const bool asking : {true, false}) {
        const std::vector<Volume> volumes =
            asking ? MountedVolumes::List() : MountedVolumes::Mounted();
        for (const auto& [kind, listed] : kinds) {
            SCOPED_TRACE(std::string(kind) + (asking ? " in List" : " in Mounted"));
            const bool shown =
                std::any_of(volumes.begin(), volumes.end(), [kind = kind](const Volume& volume) {
                    return volume.fileSystem == kind;
                });
            EXPECT_EQ(shown, listed);
        }
    }
    for (const char* kind : {"nfs", "fuse.sshfs", "fuseblk"}) {
        SCOPED_TRACE(kind);
        const auto holding =
            MountedVolumes::Holding(m_dir / ("mnt/kinds/" + std::string(kind)) + "/photos");
        ASSERT_TRUE(holding.has_value());
        EXPECT_EQ(holding->fileSystem, kind);
    }
}

namespace {

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(MountedVolumesTest,
       AVolumeThatDoesNotAnswerIsWaitedForOnceAndAskedAgainWhenTheTableSaysElseOfIt) {
    testing_support::HangingProbe probe;
    std::vector<Volume> volumes;
    // Five volumes hang at once: one deadline for all of them, not five.
    EXPECT_LT(SecondsOf([&] { volumes = MountedVolumes::List(); }), 0.6);
    ASSERT_EQ(volumes.size(), 5u); // listed without their room, the vanished one too
    EXPECT_EQ(volumes[1].totalBytes, 0u);
    EXPECT_EQ(probe.Asked().size(), 5u);
    // Not asked again while the table says the same of them: no wait at all,
    // though other disks come and go.
    EXPECT_LT(SecondsOf([&] { volumes = MountedVolumes::List(); }), 0.1);
    const std::string root =
        "28 1 8:1 / " + m_dir / "mnt/root" + " rw - ext4 " + m_dir / "dev/sda1" + " rw";
    fs::create_directories(m_dir / "mnt/media/u/DISK2");
    Table({root, "44 28 8:49 / " + m_dir / "mnt/media/u/DISK2" + " rw - vfat /dev/sdd1 rw"});
    EXPECT_LT(
        SecondsOf([&] { EXPECT_FALSE(MountedVolumes::SpaceAt(m_dir / "mnt/root").has_value()); }),
        0.1);
    EXPECT_EQ(probe.Asked().size(), 5u);
    // Remounted: asked again, but the question still under way is awaited,
    // not doubled.
    const std::string remounted =
        "28 1 8:1 / " + m_dir / "mnt/root" + " ro - ext4 " + m_dir / "dev/sda1" + " ro";
    Table({remounted});
    EXPECT_GT(
        SecondsOf([&] { EXPECT_FALSE(MountedVolumes::SpaceAt(m_dir / "mnt/root").has_value()); }),
        0.15);
    EXPECT_EQ(probe.Asked().size(), 5u);
    probe.Release();
    // The answer that came late is taken once the table says else of the
    // volume again; then the volume is asked afresh.
    fs::create_directories(m_dir / "mnt/root/photos");
    Table({root});
    EXPECT_TRUE(MountedVolumes::SpaceAt(m_dir / "mnt/root/photos").has_value());
    const auto space = MountedVolumes::SpaceAt(m_dir / "mnt/root/photos");
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->freeBytes, 1000u);
    EXPECT_EQ(space->blockSize, 512u);
    const std::vector<std::string> asked = probe.Asked();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked.back(), m_dir / "mnt/root/photos"); // that folder's volume only
}

// The watch and the holder read the table only: a hanging volume delays neither.
TEST_F(MountedVolumesTest, TheWatchAndTheHolderAskNoVolume) {
    testing_support::HangingProbe probe;
    EXPECT_LT(SecondsOf([&] {
                  platform::VolumeWatch watch;
                  EXPECT_TRUE(watch.AppearedRemovable().empty());
                  EXPECT_EQ(MountedVolumes::Mounted().size(), 5u); // the vanished one too
                  EXPECT_TRUE(MountedVolumes::Holding(m_dir / "mnt/card/x").has_value());
              }),
              0.1);
    EXPECT_TRUE(probe.Asked().empty());
}

// A real mount whose statfs sleeps 20 seconds, as a dead NFS server's.
TEST(MountedVolumesOfTheSystemTest, AMountWhoseStatfsHangsDelaysNoQueryBeyondTheDeadline) {
    testing_support::SlowMount slow;
    if (!slow.Mounted()) {
        GTEST_SKIP() << slow.WhyNot();
    }
    TempDir dir;
    std::vector<Volume> volumes;
    EXPECT_LT(SecondsOf([&] { volumes = MountedVolumes::List(); }), 1.0);
    EXPECT_TRUE(std::none_of(volumes.begin(), volumes.end(), [&](const Volume& volume) {
        return volume.mountPoint == slow.Path();
    }));
    // Pointed into, it is found, and its room is not known: no answer in time.
    const auto holding = MountedVolumes::Holding(slow / "photos");
    ASSERT_TRUE(holding.has_value());
    EXPECT_EQ(holding->mountPoint, slow.Path());
    EXPECT_EQ(holding->fileSystem, "fuse.slow-statfs-fs");
    std::optional<MountedVolumes::Space> space;
    const double first = SecondsOf([&] { space = MountedVolumes::SpaceAt(slow.Path()); });
    EXPECT_FALSE(space.has_value());
    EXPECT_LT(first, 1.0);
    EXPECT_GT(first, 0.3); // it was waited for, and no longer
    EXPECT_LT(SecondsOf([&] { space = MountedVolumes::SpaceAt(slow.Path()); }), 0.1);
    EXPECT_FALSE(space.has_value());
    // Every other volume answers as before.
    EXPECT_TRUE(MountedVolumes::SpaceAt(dir.Path()).has_value());
}

#ifndef _WIN32
// A mount hidden under a later one at a folder above it: the table still
// lists the hidden one with the longer mount point, but a folder there lies
// on the later one, as the system's mount ID says.
TEST(MountedVolumesOfTheSystemTest, AFolderIsOnTheMountTheSystemNamesNotTheLongestHiddenOne) {
    TempDir dir;
    const std::string top = testing_support::Utf8Of(fs::canonical(dir.Path()));
    const std::string above = top + "/a";
    const std::string hidden = top + "/a/b";
    fs::create_directories(hidden);
    if (::mount("tmpfs", hidden.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    }
    const bool mounted = ::mount("tmpfs", above.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (mounted) {
        fs::create_directory(hidden); // on the mount above, hiding the first
        struct stat facts {};
        ASSERT_EQ(::stat(hidden.c_str(), &facts), 0);
        const auto holding = MountedVolumes::Holding(hidden);
        ASSERT_TRUE(holding.has_value());
        EXPECT_EQ(holding->mountPoint, above);
        EXPECT_EQ(holding->id,
                  std::to_string(major(facts.st_dev)) + ":" + std::to_string(minor(facts.st_dev)));
        ::umount2(above.c_str(), MNT_DETACH);
    }
    ::umount2(hidden.c_str(), MNT_DETACH);
    ASSERT_TRUE(mounted);
}
#endif

// Where a folder is picked, each volume shows once and none of the system's
// own mounts do, as a container's or a desktop's mount table has them.
TEST(VolumesToPick, EachVolumeOnceAndNoneOfTheSystemsOwn) {
    const auto at = [](const char* mountPoint, const char* type, const char* id) {
        Volume volume;
        volume.mountPoint = mountPoint;
        volume.fileSystem = type;
        volume.id = id;
        return volume;
    };
    const std::vector<Volume> mounted = {
        at("/", "ext4", "254:0"),
        at("/dev/shm", "tmpfs", "0:27"),
        at("/dev/shm", "tmpfs", "0:31"),
        at("/sys/fs/cgroup", "tmpfs", "0:32"),
        at("/run", "tmpfs", "0:25"),
        at("/run/user/1000", "tmpfs", "0:60"),
        at("/run/media/ann/STICK", "vfat", "8:17"),
        at("/etc/hosts", "ext4", "254:0"), // a container's file, bound from the root disk
        at("/home", "ext4", "8:2"),
        at("/srv/home-again", "ext4", "8:2"),
        at("/mnt/floppy", "vfat", "2:0"),
        at("/mnt/floppy", "vfat", "2:1"), // mounted over the first
        at("/tmp", "tmpfs", "0:40"),
        at("/devices", "ext4", "8:3"),
        at("/proceeds", "ext4", "8:4"),
    };
    std::vector<std::string> picked;
    for (const Volume& volume : MountedVolumes::ToPickFrom(mounted)) {
        picked.push_back(volume.mountPoint + " " + volume.id);
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"/ 254:0", "/run/media/ann/STICK 8:17", "/home 8:2",
                                                "/mnt/floppy 2:1", "/tmp 0:40", "/devices 8:3",
                                                "/proceeds 8:4"}));
    EXPECT_TRUE(MountedVolumes::ToPickFrom({}).empty());
}
