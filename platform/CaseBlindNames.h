#pragma once

#include <string>
#include <vector>

namespace platform {

// Files copied off a FAT disk or a Windows share often come back with their
// names in another case (PHOTOS.001 for photos.001). Where file names have
// case, these find such a file, and the names that would become one there.

// The path of name in folder: name itself when something has that name (or
// when nothing has a name that differs from it only in case), otherwise the
// entry whose name differs from it only in ASCII case, the first in byte
// order when several do. On Windows, where names are case-blind, folder and
// name joined.
std::string PathIgnoringCase(const std::string& folder, const std::string& name);

// The entries of folder whose names differ from one of names only in case
// and equal none of them, in byte order: on a FAT disk or Windows each would
// replace, or be replaced by, the file of that name. None on Windows.
std::vector<std::string> NamesDifferingOnlyInCase(const std::string& folder,
                                                  const std::vector<std::string>& names);

} // namespace platform
