#pragma once

#include "platform/MountedVolumes.h"

#include <string>
#include <vector>

namespace platform {

// Remembers the volumes mounted when it is made (or reset) and says which
// appeared since: the disk the user has just put in. It reads the mount table
// only and asks no volume for its room (MountedVolumes::Mounted).
class VolumeWatch {
public:
    VolumeWatch();
    // Remembers these volumes as the ones mounted, without reading the table.
    explicit VolumeWatch(const std::vector<Volume>& mounted);
    void Reset();
    // Volumes mounted now that were not then; another disk mounted at the
    // same place counts, by its device.
    std::vector<Volume> Appeared() const;
    // The same, removable ones only.
    std::vector<Volume> AppearedRemovable() const;

private:
    std::vector<std::string> m_seen; // mount point and id of each volume
};

} // namespace platform
