// The mounted volumes from a made-up system: a mount table, sysfs and the
// label folder, with temporary folders standing for the mount points.
#include "platform/MountedVolumes.h"
#include "platform/VolumeWatch.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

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
