#include "platform/MountedVolumes.h"

#include "platform/win32/WideText.h"

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <windows.h>

namespace platform {

namespace {

std::mutex g_lock;

MountedVolumes::Sources& Current() {
    static MountedVolumes::Sources sources;
    return sources;
}

// An empty card reader or disc drive answers with an error, never with a
// box asking to insert a disk.
class QuietDrives {
public:
    QuietDrives() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &m_before); }
    ~QuietDrives() { ::SetThreadErrorMode(m_before, nullptr); }
    QuietDrives(const QuietDrives&) = delete;
    QuietDrives& operator=(const QuietDrives&) = delete;

private:
    DWORD m_before = 0;
};

// The root of the volume that holds path ("C:\", "\\server\share\").
std::wstring VolumeRootOf(const std::wstring& path) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), root, MAX_PATH)) {
        return {};
    }
    return root;
}

std::uint64_t ClusterSizeAt(const std::wstring& root) {
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (!::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                             &clusters)) {
        return 0;
    }
    return std::uint64_t{sectorsPerCluster} * bytesPerSector;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether path lies on the volume whose root is mount, without regard to case
// or to which separator is written.
bool Inside(const std::string& path, const std::string& mount) {
    std::size_t length = mount.size();
    while (length > 0 && IsSeparator(mount[length - 1])) {
        --length;
    }
    if (path.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const bool bothSeparators = IsSeparator(path[i]) && IsSeparator(mount[i]);
        if (!bothSeparators && Lower(path[i]) != Lower(mount[i])) {
            return false;
        }
    }
    return path.size() == length || IsSeparator(path[length]);
}

} // namespace

std::string Volume::DisplayName() const {
    if (!label.empty()) {
        return label;
    }
    return mountPoint;
}

MountedVolumes::Sources MountedVolumes::SetSources(Sources sources) {
    // Windows is asked directly: the sources are kept and never read.
    std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(Current(), std::move(sources));
}

namespace {

// The drive roots Windows has now: "C:\", "D:\", ...
std::vector<std::wstring> DriveRoots() {
    std::vector<std::wstring> roots;
    wchar_t drives[27 * 4 + 1] = {};
    const DWORD chars = ::GetLogicalDriveStringsW(sizeof drives / sizeof drives[0] - 1, drives);
    if (chars == 0 || chars >= sizeof drives / sizeof drives[0]) {
        return roots;
    }
    // "C:\<NUL>D:\<NUL>...<NUL>"
    for (const wchar_t* root = drives; *root != L'\0'; root += std::wcslen(root) + 1) {
        roots.emplace_back(root);
    }
    return roots;
}

// What a drive holds, asked of the disk in it; nullopt for an empty drive,
// one not ours to look at, or one that is no drive.
std::optional<Volume> Describe(const std::wstring& root, UINT type) {
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) {
        return std::nullopt;
    }
    const QuietDrives quiet;
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!::GetVolumeInformationW(root.c_str(), label, MAX_PATH, &serial, nullptr, nullptr,
                                 fileSystem, MAX_PATH)) {
        return std::nullopt; // no disk in the drive, or not ours to look at
    }
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
        return std::nullopt;
    }
    Volume volume;
    volume.mountPoint = Narrow(root);
    volume.fileSystem = Narrow(fileSystem);
    wchar_t name[MAX_PATH + 1] = {};
    volume.device = ::GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH)
                        ? Narrow(name)
                        : volume.mountPoint;
    volume.label = Narrow(label);
    // The serial number tells two disks put in one drive apart.
    char id[16];
    std::snprintf(id, sizeof id, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                  static_cast<unsigned long>(serial & 0xFFFF));
    volume.id = id;
    volume.totalBytes = total.QuadPart;
    volume.freeBytes = available.QuadPart;
    volume.blockSize = ClusterSizeAt(root);
    volume.removable = type == DRIVE_REMOVABLE;
    return volume;
}

} // namespace

// Only the removable drives: every caller of the list looks for a disk the
// user put in, and it is asked again each second while a question waits. A
// network drive may take long to answer, a disc drive spins up, and a fixed
// disk is no disk of an archive; each is asked about only when a path lies on
// it (Holding). The drive's type is known without asking its disk.
std::vector<Volume> MountedVolumes::List() {
    std::vector<Volume> volumes;
    for (const std::wstring& root : DriveRoots()) {
        if (::GetDriveTypeW(root.c_str()) != DRIVE_REMOVABLE) {
            continue;
        }
        if (auto volume = Describe(root, DRIVE_REMOVABLE)) {
            volumes.push_back(std::move(*volume));
        }
    }
    return volumes;
}

std::optional<MountedVolumes::Space> MountedVolumes::SpaceAt(const std::string& path) {
    const std::wstring wide = WidenPath(path.empty() ? std::string(".") : path);
    const QuietDrives quiet;
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (!::GetDiskFreeSpaceExW(wide.c_str(), &available, &total, nullptr) || total.QuadPart == 0) {
        return std::nullopt;
    }
    return Space{available.QuadPart, total.QuadPart, ClusterSizeAt(VolumeRootOf(wide))};
}

std::optional<Volume> MountedVolumes::Holding(const std::string& path) {
    for (const std::wstring& root : DriveRoots()) {
        if (Inside(path, Narrow(root))) {
            return Describe(root, ::GetDriveTypeW(root.c_str()));
        }
    }
    return std::nullopt;
}

} // namespace platform
