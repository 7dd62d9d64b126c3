#pragma once

#include "platform/VolumeWatch.h"

#include <optional>
#include <string>

namespace engine {

// Where the next file of a pack run goes after the user was asked for a disk.
// On a Linux desktop every stick is mounted at a folder of its own, so the
// folder the last piece went to may be gone, or hold another disk, once the
// user has changed disks.
//
// A front end makes one before its question (Remember: the folder, the disk
// in it and the volumes mounted) and asks Find() after it:
//   exactly one removable volume appeared -> propose its root, or the same
//     folder below it as before when that exists there (even if the old
//     folder is still there: stick 2 plugged in beside stick 1);
//   else the folder is still there on the same disk -> go on;
//   else -> ask the user for a folder, saying why.
class DiskPlace {
public:
    enum class Finding {
        Same,    // the same disk in the same folder: go on there
        Propose, // a disk just mounted: ask whether to use Found::folder
        Ask,     // the user chooses a folder; Found::why says why
    };
    // Why the folder cannot be used as it is (Finding::Ask).
    enum class Why {
        None,        // Same or Propose
        Gone,        // nothing has the folder's name any more: its disk was taken out
        NotAFolder,  // something has its name, but no folder can be reached there
        AnotherDisk, // a folder is there, on another disk than before
    };
    struct Found {
        Finding finding;
        std::string folder; // Propose: the folder proposed; Same: the folder as before
        Why why = Why::None;
        platform::Volume volume; // Propose: the volume just mounted
    };

    // Notes the folder and its disk, and the volumes mounted now.
    void Remember(const std::string& folder);
    // Notes the folder and its disk only (disk 1, known from its piece); the
    // volumes are noted by WatchFromNow just before the question.
    void RememberPlace(const std::string& folder);
    void WatchFromNow();
    // The rule, once the user has answered the question.
    Found Find() const;

    const std::string& Folder() const { return m_strFolder; }

private:
    std::string m_strFolder;
    std::optional<std::string> m_disk; // the device and the mounted volume; nullopt: not there
    std::string m_strBelow;            // photos for /media/u/STICK1/photos, or ""
    std::optional<platform::VolumeWatch> m_watch;
};

} // namespace engine
