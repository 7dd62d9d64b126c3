/*
 * Reports the single POSIX root without asking the system anything.
 */
#include "platform/DriveRoots.h"

namespace platform {

std::vector<std::string> DriveRoots() {
    return {"/"};
}

} // namespace platform
