// MountedVolumes::ToPickFrom, the same on every system: it only sorts out
// what the mount table gave.
#include "platform/MountedVolumes.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace platform {

namespace {

// The character after place must be '/': "/run/media" takes in "/run/media/usb" but not
// "/run/media2".
bool AtOrBelow(const std::string& path, const std::string& place) {
    return path == place ||
           (path.size() > place.size() && path.compare(0, place.size(), place) == 0 &&
            path[place.size()] == '/');
}

bool IsSystemPlace(const std::string& mountPoint) {
    // Asked before the loop, where "/run" would claim these mount points too.
    if (AtOrBelow(mountPoint, "/run/media")) {
        return false;
    }
    for (const char* place : {"/proc", "/sys", "/dev", "/run"}) {
        if (AtOrBelow(mountPoint, place)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<Volume> MountedVolumes::ToPickFrom(const std::vector<Volume>& volumes) {
    std::vector<Volume> picked;
    std::set<std::string> disks;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const Volume& volume = volumes[i];
        if (IsSystemPlace(volume.mountPoint)) {
            continue;
        }
        // A later entry with the same mount point covers this one, so the list must be in the
        // order of mounting.
        const bool hidden =
            std::any_of(volumes.begin() + static_cast<std::ptrdiff_t>(i) + 1, volumes.end(),
                        [&](const Volume& later) { return later.mountPoint == volume.mountPoint; });
        if (hidden) {
            continue;
        }
        // A disk mounted at several places is offered once, at the first one not hidden. Hidden
        // entries were skipped above, before their id was noted, so they do not use up their
        // disk's turn. Volumes without an id cannot be compared and all stay.
        if (!volume.id.empty() && !disks.insert(volume.id).second) {
            continue;
        }
        picked.push_back(volume);
    }
    return picked;
}

} // namespace platform
