/*
 * Compares the volumes mounted now with keys remembered earlier. Looking does not change what is
 * remembered, so a new volume is reported at each call until Reset takes the present ones as
 * known.
 */
#include "platform/VolumeWatch.h"

#include <algorithm>

namespace platform {

namespace {

// The line break keeps the two parts apart: without it, "/a" with id "b1" and "/ab" with id "1"
// would give one key.
std::string KeyOf(const Volume& volume) {
    return volume.mountPoint + '\n' + volume.id;
}

} // namespace

VolumeWatch::VolumeWatch() {
    Reset();
}

VolumeWatch::VolumeWatch(const std::vector<Volume>& mounted) {
    for (const Volume& volume : mounted) {
        m_seen.push_back(KeyOf(volume));
    }
}

void VolumeWatch::Reset() {
    *this = VolumeWatch(MountedVolumes::Mounted());
}

std::vector<Volume> VolumeWatch::Appeared() const {
    std::vector<Volume> appeared;
    for (Volume& volume : MountedVolumes::Mounted()) {
        if (std::find(m_seen.begin(), m_seen.end(), KeyOf(volume)) == m_seen.end()) {
            appeared.push_back(std::move(volume));
        }
    }
    return appeared;
}

std::vector<Volume> VolumeWatch::AppearedRemovable() const {
    std::vector<Volume> appeared = Appeared();
    appeared.erase(std::remove_if(appeared.begin(), appeared.end(),
                                  [](const Volume& volume) { return !volume.removable; }),
                   appeared.end());
    return appeared;
}

} // namespace platform
