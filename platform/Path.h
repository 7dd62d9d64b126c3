#pragma once

#include <string>

namespace platform {

// The one place that knows the path separator of this platform.
inline constexpr char kPathSeparator = '/';

// Position of the last separator in path, or std::string::npos.
std::string::size_type LastSeparator(const std::string& path);

// The part after the last separator (the whole path when there is none).
std::string FileNameOf(const std::string& path);

// dir, one separator, name; the separator is added in every case.
std::string JoinPath(const std::string& dir, const std::string& name);

// True when both paths name one existing file (same device and inode),
// whatever their spelling.
bool IsSameFile(const std::string& a, const std::string& b);

// Flushes a closed file's data to its device, then its directory entry.
// Returns false when either cannot be opened or synced.
bool SyncFileAndDirectory(const std::string& path);

} // namespace platform
