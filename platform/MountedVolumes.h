#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One mounted file system, as the system describes it.
struct Volume {
    std::string mountPoint;
    std::string fileSystem; // ext4, vfat, tmpfs, ...
    std::string device;     // where it comes from, such as /dev/sdb1
    std::string label;      // the name /dev/disk/by-label gives it, or ""
    std::string id;         // major:minor of the mounted device: one disk, one id
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // what an ordinary user may still write
    std::uint64_t blockSize = 0; // the file system's unit of allocation
    bool removable = false;

    // The label when it has one, else the last part of its mount point.
    std::string DisplayName() const;
};

// The mounted volumes, from /proc/self/mountinfo with statvfs. A volume counts
// as removable when its block device or one of its parents is marked
// removable in sysfs, sits on a USB or MMC bus, or is mounted below /media or
// /run/media (many USB sticks say removable 0, so the bus and the place count
// too). File systems of the kernel's own (proc, sysfs, cgroup, ...) are left out.
class MountedVolumes {
public:
    // Where the facts are read; a test points them at files and folders of its own.
    struct Sources {
        std::string mountInfo = "/proc/self/mountinfo";
        std::string sysDevBlock = "/sys/dev/block";
        std::string byLabel = "/dev/disk/by-label";
        std::vector<std::string> removablePlaces = {"/media/", "/run/media/"};
    };
    // Test seam: gives the sources in use before.
    static Sources SetSources(Sources sources);

    static std::vector<Volume> List();
    // The room on the file system that holds path: free and total bytes, its
    // unit of allocation and the files it can still take; nullopt when it cannot be asked or
    // reports no size at all (some file systems report 0 blocks).
    struct Space {
        std::uint64_t freeBytes;
        std::uint64_t totalBytes;
        std::uint64_t blockSize;
        // Files (inodes, folder entries) still to be had and in all, where the
        // file system counts them; both 0 where it does not (FAT, NTFS): not
        // reported, which is not full.
        std::uint64_t freeFiles = 0;
        std::uint64_t totalFiles = 0;
    };
    static std::optional<Space> SpaceAt(const std::string& path);

    // The volume whose mount point holds path (the longest that does), if any.
    static std::optional<Volume> Holding(const std::string& path);
};

} // namespace platform
