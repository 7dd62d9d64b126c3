#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the file system says about names, for the callers that look at a name
// without opening it: removing a file, telling a folder and the disk it is on,
// knowing again a file written earlier, listing a folder.

// Removes a file or a symbolic link (never what a link points to, never a
// folder). On false, reason (when given) says why in the system's words.
bool RemoveFile(const std::string& path, std::string* reason = nullptr);

// What a name is when links are followed.
enum class FolderLookup { Folder, NotAFolder, Missing, Unreadable };
// For Unreadable, reason (when given) says why in the system's words.
FolderLookup LookUpFolder(const std::string& path, std::string* reason = nullptr);
inline bool IsFolder(const std::string& path) {
    return LookUpFolder(path) == FolderLookup::Folder;
}

// The disk a folder is on: one number for each mounted file system (the
// device on Linux, the volume's serial number on Windows); nullopt when the
// folder is not there.
std::optional<std::uint64_t> DiskOfFolder(const std::string& folder);

// The path with every link resolved, absolute, as the system's list of
// volumes writes it; "" when it does not exist.
std::string CanonicalPath(const std::string& path);

// Enough of a file to know it again: one file system entry, unchanged since.
// A symbolic link is described itself, not what it points to.
struct FileIdentity {
    std::uint64_t disk = 0;  // as DiskOfFolder gives it
    std::uint64_t index = 0; // the inode, or Windows' file index
    std::uint64_t length = 0;
    std::uint64_t allocatedBytes = 0; // what it takes on its disk
    std::int64_t changedSeconds = 0;  // when its data or its entry last changed
    std::int64_t changedNanoseconds = 0;
    bool regular = false; // a regular file, neither a link nor anything else
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The same of the file a link leads to, as opening the name reaches it.
std::optional<FileIdentity> IdentityOfTarget(const std::string& path);

// The longest name a folder entry there may have, in the units its file
// system counts (bytes on Linux, UTF-16 units on Windows); 0 when it cannot
// be asked. NameLength gives a name's length in those units.
std::size_t LongestNameIn(const std::string& folder);
std::size_t NameLength(const std::string& name);

// The names in a folder, "." and ".." left out, in no particular order;
// none when it cannot be read. With complete, whether every name was read
// (false when the folder could not be opened or reading it failed midway).
std::vector<std::string> NamesInFolder(const std::string& folder, bool* complete = nullptr);

} // namespace platform
