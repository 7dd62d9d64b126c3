#include "platform/MountedVolumes.h"

#include "platform/VolumeProbe.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

// The drives as Windows names them: "C:\<NUL>D:\<NUL>...<NUL>", or "".
std::wstring DriveStrings() {
    wchar_t drives[27 * 4 + 1] = {};
    const DWORD chars = ::GetLogicalDriveStringsW(sizeof drives / sizeof drives[0] - 1, drives);
    if (chars == 0 || chars >= sizeof drives / sizeof drives[0]) {
        return {};
    }
    return std::wstring(drives, chars);
}

std::optional<VolumeFacts> FactsBySystem(const std::string& path) {
    const std::wstring wide = WidenPath(path.empty() ? std::string(".") : path);
    const QuietDrives quiet;
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (!::GetDiskFreeSpaceExW(wide.c_str(), &available, &total, nullptr)) {
        return std::nullopt;
    }
    VolumeFacts facts;
    facts.space.freeBytes = available.QuadPart;
    facts.space.totalBytes = total.QuadPart;
    const std::wstring root = VolumeRootOf(wide);
    facts.space.blockSize = ClusterSizeAt(root);
    DWORD longest = 0;
    if (::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0)) {
        facts.longestName = longest;
    }
    return facts;
}

// The drives with their names, without their room: the removable ones only,
// or with holding, only the drive whose root holds that path (a network one
// too). Every caller of the list looks for a disk the user put in, and it is
// asked again each second while a question waits; a network drive may take
// long to answer, a disc drive spins up, and a fixed disk is no disk of an
// archive. The drive's type is known without asking its disk.
std::vector<Volume> Drives(const std::string& holding = std::string()) {
    const bool everyDrive = !holding.empty();
    std::vector<Volume> volumes;
    const std::wstring drives = DriveStrings();
    const QuietDrives quiet;
    for (const wchar_t* root = drives.c_str(); *root != L'\0'; root += std::wcslen(root) + 1) {
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR ||
            (everyDrive ? !Inside(holding, Narrow(root)) : type != DRIVE_REMOVABLE)) {
            continue;
        }
        wchar_t label[MAX_PATH + 1] = {};
        wchar_t fileSystem[MAX_PATH + 1] = {};
        DWORD serial = 0;
        if (!::GetVolumeInformationW(root, label, MAX_PATH, &serial, nullptr, nullptr, fileSystem,
                                     MAX_PATH)) {
            continue; // no disk in the drive, or not ours to look at
        }
        Volume volume;
        volume.mountPoint = Narrow(root);
        volume.fileSystem = Narrow(fileSystem);
        wchar_t name[MAX_PATH + 1] = {};
        volume.device = ::GetVolumeNameForVolumeMountPointW(root, name, MAX_PATH)
                            ? Narrow(name)
                            : volume.mountPoint;
        volume.label = Narrow(label);
        // The serial number tells two disks put in one drive apart.
        char id[16];
        std::snprintf(id, sizeof id, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                      static_cast<unsigned long>(serial & 0xFFFF));
        volume.id = id;
        volume.removable = type == DRIVE_REMOVABLE;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

// What the drive table holds now: a changed one lets a drive that did not
// answer be asked again.
std::string Generation() {
    const std::wstring drives = DriveStrings();
    std::string generation = std::to_string(::GetLogicalDrives());
    for (const wchar_t* root = drives.c_str(); *root != L'\0'; root += std::wcslen(root) + 1) {
        generation += ' ' + Narrow(root);
    }
    return generation;
}

// What the volume that holds path answers, and that volume only.
std::optional<VolumeFacts> FactsAt(const std::string& path) {
    const std::wstring wide = WidenPath(path.empty() ? std::string(".") : path);
    const std::string root = Narrow(VolumeRootOf(wide));
    const VolumeProbe::Result result = VolumeProbe::Ask(
        root.empty() ? "? " + path : root, Generation(), VolumeProbe::DeadlineFromNow(),
        VolumeProbe::QuestionFor(path, FactsBySystem));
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
    return mountPoint;
}

MountedVolumes::Sources MountedVolumes::SetSources(Sources sources) {
    // Windows is asked directly: the sources are kept and never read.
    std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(Current(), std::move(sources));
}

std::vector<Volume> MountedVolumes::Mounted() {
    return Drives();
}

std::vector<Volume> MountedVolumes::List() {
    const std::string generation = Generation();
    std::vector<Volume> drives = Drives();
    // Every drive is asked at once, so that all wait for one deadline together.
    const auto deadline = VolumeProbe::DeadlineFromNow();
    std::vector<std::thread> askers;
    std::vector<VolumeProbe::Result> results(drives.size());
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const auto ask = [&, i] {
            results[i] =
                VolumeProbe::Ask(drives[i].mountPoint + ' ' + drives[i].id, generation, deadline,
                                 VolumeProbe::QuestionFor(drives[i].mountPoint, FactsBySystem));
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
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (results[i].outcome == VolumeProbe::Outcome::Failed) {
            continue;
        }
        if (results[i].outcome == VolumeProbe::Outcome::Answered) {
            drives[i].totalBytes = results[i].facts.space.totalBytes;
            drives[i].freeBytes = results[i].facts.space.freeBytes;
            drives[i].blockSize = results[i].facts.space.blockSize;
        }
        volumes.push_back(std::move(drives[i]));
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
    std::optional<Volume> best;
    // The drive the user points into, a network one too.
    for (Volume& volume : Drives(path)) {
        if (Inside(path, volume.mountPoint) &&
            (!best || volume.mountPoint.size() >= best->mountPoint.size())) {
            best = std::move(volume);
        }
    }
    // Its room too, asked within the deadline like any other question.
    if (best) {
        if (const std::optional<VolumeFacts> facts = FactsAt(best->mountPoint)) {
            best->totalBytes = facts->space.totalBytes;
            best->freeBytes = facts->space.freeBytes;
            best->blockSize = facts->space.blockSize;
        }
    }
    return best;
}

} // namespace platform
