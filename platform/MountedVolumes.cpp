#include "platform/MountedVolumes.h"

#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

namespace {

// The volumes whose mount point wanted accepts (all without it); only those
// are asked for their size, so that a mount that does not answer (a network
// or FUSE file system that hangs) delays only a look at that very mount.
std::vector<Volume> ListWhere(const std::function<bool(const std::string&)>& wanted) {
    MountedVolumes::Sources sources;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        sources = Current();
    }
    std::vector<Volume> volumes;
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
        Volume volume;
        volume.mountPoint = Unescape(mountPoint);
        if (wanted && !wanted(volume.mountPoint)) {
            continue;
        }
        volume.fileSystem = type;
        volume.device = Unescape(source);
        volume.id = id;
        struct statvfs vfs {};
        if (::statvfs(volume.mountPoint.c_str(), &vfs) != 0) {
            continue; // gone, or not ours to look at
        }
        volume.totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
        volume.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        volume.blockSize = vfs.f_bsize;
        volume.label = LabelOf(sources, volume.device);
        volume.removable = RemovableBySysfs(sources, id);
        for (const std::string& place : sources.removablePlaces) {
            if (volume.mountPoint.compare(0, place.size(), place) == 0) {
                volume.removable = true;
            }
        }
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

} // namespace

std::vector<Volume> MountedVolumes::List() {
    return ListWhere({});
}

std::optional<MountedVolumes::Space> MountedVolumes::SpaceAt(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0 || vfs.f_blocks == 0) {
        return std::nullopt;
    }
    return Space{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                 static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize,
                 static_cast<std::uint64_t>(vfs.f_bsize)};
}

std::optional<Volume> MountedVolumes::Holding(const std::string& path) {
    const auto inside = [&path](const std::string& mount) {
        return path == mount || mount == "/" ||
               (path.compare(0, mount.size(), mount) == 0 && path.size() > mount.size() &&
                path[mount.size()] == '/');
    };
    std::optional<Volume> best;
    for (Volume& volume : ListWhere(inside)) {
        if (!best || volume.mountPoint.size() >= best->mountPoint.size()) {
            best = std::move(volume);
        }
    }
    return best;
}

} // namespace platform
