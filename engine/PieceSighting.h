#pragma once

#include <string>
#include <vector>

// What became of a missing piece looked for where the user did not point: on
// the removable volumes mounted. An old stick may hold another archive's
// piece of the same name and length, and the description records nothing
// that tells them apart, so only a checksum file can prove that a copy found
// there belongs to this archive.
struct PieceSighting {
    enum class Kind {
        NotSeen,  // on no removable volume (or only copies that failed their checksum)
        NotTaken, // seen in folder, and not taken: nothing proves it this archive's
        Taken,    // seen in folder, matched its checksum line and was joined
    };
    // A copy passed over: it did not match its checksum line, or could not be read.
    struct PassedOver {
        std::string path;
        std::string reason;
    };

    Kind kind = Kind::NotSeen;
    std::string folder;
    std::vector<PassedOver> passedOver;
};
