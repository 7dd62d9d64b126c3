#include "engine/DiskPlace.h"

#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <vector>

namespace engine {

namespace {

// Which disk holds a folder: its device and the mounted volume; nullopt when
// the folder is not there. below: where the folder lies below the volume's
// mount point ("" at its root or on the root file system).
std::optional<std::string> DiskOf(const std::string& folder, std::string* below) {
    const auto device = platform::DiskOfFolder(folder);
    if (!device) {
        return std::nullopt;
    }
    std::string disk = std::to_string(*device);
    // The folder as the mount table writes it: absolute, links resolved.
    const std::string canonical = platform::CanonicalPath(folder);
    if (const auto volume = platform::MountedVolumes::Holding(canonical)) {
        // A fixed mount point may take another disk; the table tells them apart.
        disk += " " + volume->mountPoint + " " + volume->id;
        const std::string& mount = volume->mountPoint;
        // A drive root ends with its separator as "/" does: nothing more to skip.
        const std::size_t after = mount.size() + (mount.back() == platform::kPathSeparator ? 0 : 1);
        if (below != nullptr && mount != "/" && canonical.size() > after) {
            *below = canonical.substr(after);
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
            if (platform::IsFolder(folder)) {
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
