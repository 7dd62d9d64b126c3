#pragma once

#include <string>

namespace platform {

// The one place that knows the path separator of this platform.
inline constexpr char kPathSeparator = '/';
// Whether the file system tells names apart by case. Piece names are shown as
// they are where it does, and in upper case where it does not.
inline constexpr bool kFileNamesHaveCase = true;

// Position of the last separator in path, or std::string::npos.
std::string::size_type LastSeparator(const std::string& path);

// The part after the last separator (the whole path when there is none).
std::string FileNameOf(const std::string& path);

// The folder that holds path: "." for a bare name, the root for a name in it.
std::string FolderOf(const std::string& path);

// dir, one separator, name; the separator is added in every case.
std::string JoinPath(const std::string& dir, const std::string& name);

// True when both paths name one existing file (same device and inode),
// whatever their spelling.
bool IsSameFile(const std::string& a, const std::string& b);

// True when both names are equal but for the case of ASCII letters.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// True when the two paths may name one file: one existing file by device and
// inode, or names equal without regard to case in one folder (folders compared
// by device and inode, or by spelling when they do not exist yet). A false
// alarm costs the user a rename; a miss could cost a piece.
bool MightBeSameFile(const std::string& a, const std::string& b);

// What has a name, looked at without following a symbolic link.
enum class EntryKind { Missing, RegularFile, SymbolicLink, Other };
// For Other, what says what it is ("a folder", "a FIFO", ...).
EntryKind KindOfEntry(const std::string& path, std::string* what = nullptr);

// Flushes a closed file's data to its device, then its directory entry.
// Returns false when either cannot be opened or synced.
bool SyncFileAndDirectory(const std::string& path);

// Flushes a folder's entries (names created, renamed or removed) to its device.
bool SyncFolder(const std::string& folder);

} // namespace platform
