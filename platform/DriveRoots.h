#pragma once

#include <string>
#include <vector>

namespace platform {

// The roots a user picks a folder from, as the system reports them: the root
// of the file system ("/") on POSIX, each drive's root (A:\, C:\ ...) on
// Windows, a drive without a disk in it too.
std::vector<std::string> DriveRoots();

} // namespace platform
