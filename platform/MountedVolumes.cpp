#include "platform/MountedVolumes.h"

#include "platform/Path.h"
#include "platform/VolumeProbe.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::mutex g_lock;

MountedVolumes::Sources& Current() {
    static MountedVolumes::Sources sources;
    return sources;
}

// mountinfo writes a space as \040, a tab \011, a line feed \012, a backslash \134.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.find_first_not_of("01234567", i + 1) >= i + 4) {
            text += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// udev writes a space in a label as \x20.
std::string UnescapeLabel(const std::string& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            text += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            text += name[i];
        }
    }
    return text;
}

bool IsKernelFileSystem(const std::string& type) {
    static const char* const kKernel[] = {
        "proc",    "sysfs",   "devtmpfs",    "devpts",   "securityfs", "debugfs",
        "tracefs", "mqueue",  "hugetlbfs",   "pstore",   "bpf",        "configfs",
        "fusectl", "autofs",  "binfmt_misc", "efivarfs", "nsfs",       "rpc_pipefs",
        "cgroup",  "cgroup2", "selinuxfs",   "ramfs",    "squashfs",
    };
    return std::find(std::begin(kKernel), std::end(kKernel), type) != std::end(kKernel);
}

// File systems whose answers come from another machine or another program,
// and may never come. A FUSE program's own type is fuse.NAME (fuse.sshfs);
// fuseblk, NTFS and exFAT on a stick through FUSE, is a disk here.
bool IsNetworkFileSystem(const std::string& type) {
    static const char* const kNetwork[] = {
        "nfs",   "nfs4",     "cifs",  "smb3", "smbfs",     "ncpfs",  "afs",
        "ceph",  "coda",     "9p",    "fuse", "glusterfs", "lustre", "gpfs",
        "davfs", "orangefs", "ocfs2", "gfs2", "sshfs",     "shfs",
    };
    return type.rfind("fuse.", 0) == 0 ||
           std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork);
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A device is removable when sysfs says so for it or a parent, or it sits on a
// USB or MMC bus.
bool RemovableBySysfs(const MountedVolumes::Sources& sources, const std::string& id) {
    char resolved[PATH_MAX];
    const std::string link = sources.sysDevBlock + "/" + id;
    if (::realpath(link.c_str(), resolved) == nullptr) {
        return false;
    }
    std::string path = resolved;
    if (path.find("/usb") != std::string::npos || path.find("/mmc") != std::string::npos) {
        return true;
    }
    for (int depth = 0; depth < 3 && path.size() > 1; ++depth) {
        if (ReadSmallFile(path + "/removable") == "1") {
            return true;
        }
        path = FolderOf(path);
    }
    return false;
}

std::string LabelOf(const MountedVolumes::Sources& sources, const std::string& device) {
    char wanted[PATH_MAX];
    if (device.empty() || device[0] != '/' || ::realpath(device.c_str(), wanted) == nullptr) {
        return {};
    }
    std::string label;
    if (DIR* dir = ::opendir(sources.byLabel.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            char target[PATH_MAX];
            const std::string link = sources.byLabel + "/" + name;
            if (name != "." && name != ".." && ::realpath(link.c_str(), target) != nullptr &&
                std::string(target) == wanted) {
                label = UnescapeLabel(name);
                break;
            }
        }
        ::closedir(dir);
    }
    return label;
}

// One line of the mount table, read without asking the volume anything.
struct MountLine {
    std::string text;    // the line as the table has it
    std::string mountId; // the table's first field, as statx gives it
    Volume volume;
    bool network = false;
};

// The mount table's lines but the kernel's own file systems.
std::vector<MountLine> ReadTable(const MountedVolumes::Sources& sources) {
    std::vector<MountLine> lines;
    std::ifstream in(sources.mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [FIELDS...] - TYPE SOURCE OPTIONS
        std::istringstream fields(line);
        std::string mountId, parentId, id, root, mountPoint, options;
        if (!(fields >> mountId >> parentId >> id >> root >> mountPoint >> options)) {
            continue;
        }
        std::string word;
        while (fields >> word && word != "-") {
        }
        std::string type, source;
        if (!(fields >> type >> source) || IsKernelFileSystem(type)) {
            continue;
        }
        MountLine entry;
        entry.text = line;
        entry.mountId = mountId;
        entry.network = IsNetworkFileSystem(type);
        Volume& volume = entry.volume;
        volume.mountPoint = Unescape(mountPoint);
        volume.fileSystem = type;
        volume.device = Unescape(source);
        volume.id = id;
        if (!entry.network) {
            // A network volume's source is no device: nothing to resolve.
            volume.label = LabelOf(sources, volume.device);
            volume.removable = RemovableBySysfs(sources, id);
        }
        for (const std::string& place : sources.removablePlaces) {
            if (volume.mountPoint.compare(0, place.size(), place) == 0) {
                volume.removable = true;
            }
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

MountedVolumes::Sources CurrentSources() {
    std::lock_guard<std::mutex> guard(g_lock);
    return Current();
}

// statvfs in a child process of its own. A FUSE program that does not answer
// holds the thread that asked until it does, and a process does not end
// before all its threads have: that thread would keep the program from
// exiting. The child takes the wait instead; the asker reads its answer from
// a pipe, and a child left waiting goes to init once the program ends.
std::optional<VolumeFacts> FactsByStatvfs(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after fork in a program with threads.
        // Nothing else stays open: a pipe the program's caller reads to its
        // end (its standard output, say) must not wait for this child.
        if (ends[1] != 3) {
            ::dup2(ends[1], 3);
        }
        if (::close_range(4, ~0U, 0) != 0) {
            for (int fd = 4; fd < 1024; ++fd) {
                ::close(fd);
            }
        }
        for (int fd = 0; fd < 3; ++fd) {
            ::close(fd);
        }
        struct statvfs vfs {};
        std::uint64_t facts[6] = {};
        if (::statvfs(path.c_str(), &vfs) == 0) {
            facts[0] = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
            facts[1] = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
            facts[2] = static_cast<std::uint64_t>(vfs.f_bsize);
            facts[3] = static_cast<std::uint64_t>(vfs.f_namemax);
            // f_files 0: the file system keeps no count of files (vfat, fuse mounts).
            facts[4] = vfs.f_files == 0 ? 0 : static_cast<std::uint64_t>(vfs.f_favail);
            facts[5] = static_cast<std::uint64_t>(vfs.f_files);
            [[maybe_unused]] const ssize_t written = ::write(3, facts, sizeof facts);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    std::uint64_t facts[6] = {};
    std::size_t got = 0;
    while (got < sizeof facts) {
        const ssize_t n = ::read(ends[0], reinterpret_cast<char*>(facts) + got, sizeof facts - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(ends[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (got != sizeof facts) {
        return std::nullopt; // statvfs failed
    }
    VolumeFacts answer;
    answer.space.freeBytes = facts[0];
    answer.space.totalBytes = facts[1];
    answer.space.blockSize = facts[2];
    answer.longestName = facts[3];
    answer.space.freeFiles = facts[4];
    answer.space.totalFiles = facts[5];
    return answer;
}

std::string KeyOf(const MountLine& line) {
    return line.mountId + ' ' + line.volume.id + ' ' + line.volume.mountPoint;
}

bool Holds(const std::string& mount, const std::string& path) {
    return path == mount || mount == "/" ||
           (path.compare(0, mount.size(), mount) == 0 && path.size() > mount.size() &&
            path[mount.size()] == '/');
}

// The line of the mount that holds path: the one statx names, when its mount
// point holds the path (a made-up table shares no IDs with the system), else
// the longest mount point that holds the resolved path. Bind mounts and btrfs
// subvolumes make the device number no guide: several mounts share one, or a
// subvolume's is listed nowhere.
const MountLine* HoldingLine(const std::vector<MountLine>& lines, const std::string& path) {
    char resolvedBuffer[PATH_MAX];
    const std::string resolved =
        ::realpath(path.c_str(), resolvedBuffer) != nullptr ? resolvedBuffer : path;
    std::string mountId;
#ifdef STATX_MNT_ID
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_MNT_ID, &facts) == 0 &&
        (facts.stx_mask & STATX_MNT_ID) != 0) {
        mountId = std::to_string(facts.stx_mnt_id);
    }
#endif
    const MountLine* best = nullptr;
    for (auto it = lines.rbegin(); it != lines.rend() && !mountId.empty(); ++it) {
        if (it->mountId == mountId && Holds(it->volume.mountPoint, resolved)) {
            return &*it;
        }
    }
    for (const MountLine& line : lines) {
        const std::string& mount = line.volume.mountPoint;
        if (Holds(mount, resolved) &&
            (best == nullptr || mount.size() >= best->volume.mountPoint.size())) {
            best = &line;
        }
    }
    return best;
}

// What the volume that holds path answers, and that volume only.
std::optional<VolumeFacts> FactsAt(const std::string& path) {
    const std::vector<MountLine> lines = ReadTable(CurrentSources());
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) {
        return std::nullopt; // nothing there to ask about
    }
    const MountLine* line = HoldingLine(lines, path);
    const std::string key = line != nullptr ? KeyOf(*line) : "? " + path;
    const VolumeProbe::Result result = VolumeProbe::Ask(
        key, line != nullptr ? line->text : std::string(), VolumeProbe::DeadlineFromNow(),
        VolumeProbe::QuestionFor(path, FactsByStatvfs));
    if (result.outcome != VolumeProbe::Outcome::Answered) {
        return std::nullopt;
    }
    return result.facts;
}

} // namespace

std::string Volume::DisplayName() const {
    if (!label.empty()) {
        return label;
    }
    return mountPoint == "/" ? mountPoint : FileNameOf(mountPoint);
}

MountedVolumes::Sources MountedVolumes::SetSources(Sources sources) {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(Current(), std::move(sources));
}

std::vector<Volume> MountedVolumes::Mounted() {
    std::vector<Volume> volumes;
    for (MountLine& line : ReadTable(CurrentSources())) {
        if (!line.network) {
            volumes.push_back(std::move(line.volume));
        }
    }
    return volumes;
}

std::vector<Volume> MountedVolumes::List() {
    std::vector<MountLine> lines = ReadTable(CurrentSources());
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const MountLine& line) { return line.network; }),
                lines.end());
    // Every volume is asked at once, so that all wait for one deadline together.
    const auto deadline = VolumeProbe::DeadlineFromNow();
    std::vector<std::thread> askers;
    std::vector<VolumeProbe::Result> results(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto ask = [&, i] {
            results[i] = VolumeProbe::Ask(
                KeyOf(lines[i]), lines[i].text, deadline,
                VolumeProbe::QuestionFor(lines[i].volume.mountPoint, FactsByStatvfs));
        };
        try {
            askers.emplace_back(ask);
        } catch (const std::system_error&) {
            ask();
        }
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    std::vector<Volume> volumes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (results[i].outcome == VolumeProbe::Outcome::Failed) {
            continue; // gone, or not ours to look at
        }
        Volume& volume = lines[i].volume;
        if (results[i].outcome == VolumeProbe::Outcome::Answered) {
            volume.totalBytes = results[i].facts.space.totalBytes;
            volume.freeBytes = results[i].facts.space.freeBytes;
            volume.blockSize = results[i].facts.space.blockSize;
        }
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::optional<MountedVolumes::Space> MountedVolumes::SpaceAt(const std::string& path) {
    const std::optional<VolumeFacts> facts = FactsAt(path);
    if (!facts || facts->space.totalBytes == 0) {
        return std::nullopt;
    }
    return facts->space;
}

std::size_t MountedVolumes::LongestNameAt(const std::string& path) {
    const std::optional<VolumeFacts> facts = FactsAt(path);
    return facts ? static_cast<std::size_t>(facts->longestName) : 0;
}

std::optional<Volume> MountedVolumes::Holding(const std::string& path) {
    const std::vector<MountLine> lines = ReadTable(CurrentSources());
    if (const MountLine* line = HoldingLine(lines, path)) {
        return line->volume;
    }
    return std::nullopt;
}

} // namespace platform
