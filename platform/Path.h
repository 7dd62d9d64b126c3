#pragma once

#include <string>

namespace platform {

// The one place that knows the path separator of this platform: the one
// written. Windows takes '/' as well, and every function here reads both.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
// Whether the file system tells names apart by case. Piece names are shown as
// they are where it does, and in upper case where it does not.
#ifdef _WIN32
inline constexpr bool kFileNamesHaveCase = false;
#else
inline constexpr bool kFileNamesHaveCase = true;
#endif

// True for a character that separates folders in a path: '/', and on Windows '\' too.
bool IsSeparator(char c);

// How many characters at the start of path name a root, separator included:
// 1 for "/" (and on Windows for "\", the current drive's root), on Windows 3
// for a drive root "A:\", 2 for a drive's current folder "A:", and a share
// "\\server\share\" whole; 0 for a relative path.
std::string::size_type RootLength(const std::string& path);

// Position of the last separator in path, or std::string::npos. On Windows the
// colon of a drive-relative path (A:photos.vsk) counts as one: what follows it
// is the file name.
std::string::size_type LastSeparator(const std::string& path);

// The part after the last separator (the whole path when there is none).
std::string FileNameOf(const std::string& path);

// The folder that holds path: "." for a bare name, the root for a name in it
// ("/", "A:\", "\\server\share\"; "A:" for A:photos.vsk).
std::string FolderOf(const std::string& path);

// The path before its file name and the separator in front of it, as
// JoinPath takes it back: "." for a bare name, "" for a name in the root "/"
// (JoinPath adds the separator again); on Windows a drive root keeps its
// separator ("A:\") and a drive-relative name gives the drive ("A:").
std::string FolderPartOf(const std::string& path);

// dir, one separator, name; on Linux the separator is added in every case. On
// Windows none is added after a separator ("A:\", "\\server\share\") or after
// a drive's colon ("A:" gives "A:photos.001", in the drive's current folder).
std::string JoinPath(const std::string& dir, const std::string& name);

// True when both paths name one existing file (same device and inode; on
// Windows the same volume serial number and file index), whatever their spelling.
bool IsSameFile(const std::string& a, const std::string& b);

// True when both names are equal but for case: of ASCII letters on Linux, of
// every letter on Windows.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// True when the two paths may name one file: one existing file by device and
// inode, or names equal without regard to case in one folder (folders compared
// by device and inode, or by spelling when they do not exist yet). A false
// alarm costs the user a rename; a miss could cost a piece.
bool MightBeSameFile(const std::string& a, const std::string& b);

// What has a name, looked at without following a symbolic link.
enum class EntryKind { Missing, RegularFile, SymbolicLink, Other };
// For Other, what says what it is ("a folder", "a FIFO", "a device", ...).
EntryKind KindOfEntry(const std::string& path, std::string* what = nullptr);

// Flushes a closed file's data to its device, then its directory entry.
// Returns false when either cannot be opened or synced. Windows writes folder
// entries through and has no folder to flush.
bool SyncFileAndDirectory(const std::string& path);

// Flushes a folder's entries (names created, renamed or removed) to its device.
bool SyncFolder(const std::string& folder);

// Why a file of this name (one folder entry, no folder in it) cannot be
// created as named here, in words that follow the name ("is a name Windows
// keeps for a device"); "" when it can. Always "" on Linux, which creates any
// name of one entry ("", "." and ".." are refused by the callers themselves).
// Windows refuses its device names (CON, AUX.tar, com1.txt), ':' (which would
// write a hidden stream of another file), <>"|?*, '\', '/' and control
// characters, and names that end in a full stop or a blank.
std::string WhyNameCannotBeCreated(const std::string& name);

// A name stored in an archive as it names a file here. Stored names are bytes
// in the code page of the system that made the archive: Linux takes them as
// they are; Windows takes a valid UTF-8 name as UTF-8 and decodes any other
// with the system's ANSI code page, into UTF-8 as the program keeps names.
std::string FileNameFromStoredName(const std::string& stored);

} // namespace platform
