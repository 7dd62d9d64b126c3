#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// too). File systems of the kernel's own (proc, sysfs, cgroup, ...) are left out,
// and so are network ones (nfs, cifs, a FUSE program's such as sshfs: fuse.*)
// from every list; fuseblk, NTFS and exFAT sticks, stays. Holding and SpaceAt
// still find a network volume the user points into.
//
// Asking a volume for its room (statfs) may never come back: a dead network
// server, a FUSE program that hangs. Every such question runs apart (a child
// process, awaited by a thread of its own) and is waited for until a deadline
// (under a second); a volume that did not answer is not asked again until the
// mount table says something else of it (remounted, say). Only List, SpaceAt
// and LongestNameAt ask; the other calls read the mount table, sysfs and the
// label folder only. None of them belongs on the interface thread all the same.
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

    // Every volume with its room; one that did not answer by the deadline is
    // listed without it (0 bytes), one that answered with an error is left out.
    static std::vector<Volume> List();
    // The same volumes without asking any of them: no room (0 bytes), and a
    // mount point that is gone is still listed until the table says so.
    static std::vector<Volume> Mounted();
    // Of the volumes List or Mounted gave, those to offer where the user picks
    // a folder: each once, and none of the system's own. A mount point listed
    // twice shows the mount made last (it hides the one below it); a disk
    // mounted at several places (bind mounts, a container's files) shows at
    // the first. Mounts at and below /proc, /sys, /dev and /run are the
    // kernel's and the runtime's (/sys/fs/cgroup, /dev/shm, /run/user/1000)
    // and are left out, but for /run/media, where removable disks appear.
    static std::vector<Volume> ToPickFrom(const std::vector<Volume>& volumes);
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

    // The longest file name the volume that holds path takes, as statfs
    // says; 0 when not known (or not in time).
    static std::size_t LongestNameAt(const std::string& path);

    // The volume that holds path, network ones included: the mount that the
    // system names for it (statx's mount ID), else the longest mount point
    // that holds its resolved form, if any. Without its room (0 bytes).
    static std::optional<Volume> Holding(const std::string& path);

    // Test seam: how a volume is asked for its room, given a path on it
    // (statvfs unless set; nullopt: the call failed). Gives the one before;
    // an empty function puts the system's back.
    using Probe = std::function<std::optional<Space>(const std::string& path)>;
    static Probe SetProbe(Probe probe);
    // Test seam: how long a question is waited for; gives the one before.
    static std::chrono::milliseconds SetDeadline(std::chrono::milliseconds deadline);
};

} // namespace platform
