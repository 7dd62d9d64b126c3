#pragma once

#include "platform/VolumeWatch.h"

#include <optional>
#include <string>

// Where the next file of a pack run goes after the user was asked for a disk.
// On a Linux desktop every stick is mounted at a folder of its own, so the
// folder the last piece went to may be gone, or hold another disk, once the
// user has changed disks.
//
// Before the question, Remember() notes the folder, the disk in it and the
// volumes mounted; after it, Find() applies the rule:
//   exactly one removable volume appeared -> propose its root, or the same
//     folder below it as before when that exists there (even if the old
//     folder is still there: stick 2 plugged in beside stick 1);
//   else the folder is still there on the same disk -> go on;
//   else -> ask the user for a folder.
class CDiskPlace {
public:
    enum class Finding {
        Propose, // a disk just mounted: ask whether to use m_strFolder
        Same,    // the same disk in the same folder: go on there
        Ask,     // gone, or another disk there now: the user chooses a folder
    };
    struct Found {
        Finding finding;
        std::string folder; // Propose: the folder proposed; Same: the folder as before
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
    // Which disk holds a folder: its device and the mounted volume; nullopt
    // when the folder is not there.
    static std::optional<std::string> DiskOf(const std::string& folder, std::string* below);

    std::string m_strFolder;
    std::optional<std::string> m_disk;
    std::string m_strBelow; // photos for /media/u/STICK1/photos, or ""
    std::optional<platform::VolumeWatch> m_watch;
};
