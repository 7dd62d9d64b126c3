#include "engine/DiskPlace.h"

#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// A folder as the mount table writes it: absolute, links resolved; "" when it is not there.
std::string Canonical(const std::string& folder) {
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) == nullptr ? std::string() : resolved;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which disk holds a folder: its device and the mounted volume; nullopt when
// the folder is not there. below: where the folder lies below the volume's
// mount point ("" at its root or on the root file system).
std::optional<std::string> DiskOf(const std::string& folder, std::string* below) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    std::string disk = std::to_string(st.st_dev);
    const std::string canonical = Canonical(folder);
    if (const auto volume = platform::MountedVolumes::Holding(canonical)) {
        // A fixed mount point may take another disk; the table tells them apart.
        disk += " " + volume->mountPoint + " " + volume->id;
        const std::string& mount = volume->mountPoint;
        if (below != nullptr && mount != "/" && canonical.size() > mount.size() + 1) {
            *below = canonical.substr(mount.size() + 1);
        }
    }
    return disk;
}

} // namespace

void DiskPlace::RememberPlace(const std::string& folder) {
    m_strFolder = folder;
    m_strBelow.clear();
    m_disk = DiskOf(folder, &m_strBelow);
}

void DiskPlace::WatchFromNow() {
    if (m_watch) {
        m_watch->Reset();
    } else {
        m_watch.emplace();
    }
}

void DiskPlace::Remember(const std::string& folder) {
    RememberPlace(folder);
    WatchFromNow();
}

DiskPlace::Found DiskPlace::Find() const {
    // A disk put in since the question, even with the last one still in: the
    // user may plug stick 2 in without pulling stick 1.
    const std::vector<platform::Volume> appeared =
        m_watch ? m_watch->AppearedRemovable() : std::vector<platform::Volume>();
    if (appeared.size() == 1) {
        const platform::Volume& volume = appeared.front();
        if (!m_strBelow.empty()) {
            const std::string folder = platform::JoinPath(volume.mountPoint, m_strBelow);
            if (IsFolder(folder)) {
                return {Finding::Propose, folder, Why::None, volume};
            }
        }
        return {Finding::Propose, volume.mountPoint, Why::None, volume};
    }
    // The same disk in the same folder, or a drive with a mount point of its own.
    const std::optional<std::string> now = DiskOf(m_strFolder, nullptr);
    if (now && m_disk && *now == *m_disk) {
        return {Finding::Same, m_strFolder, Why::None, {}};
    }
    if (now) {
        return {Finding::Ask, {}, Why::AnotherDisk, {}};
    }
    const bool gone = platform::KindOfEntry(m_strFolder) == platform::EntryKind::Missing;
    return {Finding::Ask, {}, gone ? Why::Gone : Why::NotAFolder, {}};
}

} // namespace engine
