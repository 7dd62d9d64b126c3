/*
 * Answers questions about paths through POSIX calls: what a name is, which disk and inode it lies
 * on, what a folder holds. Failed system calls show in the results, with the system's words where
 * the caller passes a reason. IdentityOf and IdentityOfTarget share Describe and differ only in
 * whether a final symbolic link is followed.
 */
#include "platform/FileSystem.h"

#include "platform/MountedVolumes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool RemoveFile(const std::string& path, std::string* reason) {
    // A symbolic link is removed itself, not its target; a folder is refused.
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (reason != nullptr) {
        *reason = std::strerror(errno);
    }
    return false;
}

FolderLookup LookUpFolder(const std::string& path, std::string* reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A dangling symbolic link counts as Missing too, since stat follows it; a file in the
        // middle of the path gives ENOTDIR, hence Unreadable.
        if (errno == ENOENT) {
            return FolderLookup::Missing;
        }
        if (reason != nullptr) {
            *reason = std::strerror(errno);
        }
        return FolderLookup::Unreadable;
    }
    return S_ISDIR(st.st_mode) ? FolderLookup::Folder : FolderLookup::NotAFolder;
}

std::optional<std::uint64_t> DiskOfFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_dev);
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath needs the whole path to exist; otherwise the result is empty.
    return ::realpath(path.c_str(), resolved) == nullptr ? std::string() : resolved;
}

namespace {

std::optional<FileIdentity> Describe(const struct stat& st) {
    FileIdentity identity;
    identity.disk = static_cast<std::uint64_t>(st.st_dev);
    identity.index = static_cast<std::uint64_t>(st.st_ino);
    identity.length = static_cast<std::uint64_t>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 gives 4096. A
    // sparse file can have less allocated than its length.
    identity.allocatedBytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
    identity.changedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    identity.regular = S_ISREG(st.st_mode);
    return identity;
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return Describe(st);
}

std::optional<FileIdentity> IdentityOfTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return Describe(st);
}

std::size_t LongestNameIn(const std::string& folder) {
    // pathconf asks statfs, which a dead network mount never answers.
    return MountedVolumes::LongestNameAt(folder);
}

std::size_t NameLength(const std::string& name) {
    return name.size();
}

std::vector<std::string> NamesInFolder(const std::string& folder, bool* complete) {
    std::vector<std::string> names;
    bool all = false;
    if (DIR* dir = ::opendir(folder.c_str())) {
        for (;;) {
            // readdir gives null both at the end and on failure, and leaves errno alone at the
            // end.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                all = errno == 0; // the end, not a failure
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // False with no names means the folder did not open; after a failed read, the names found
    // before it are still returned.
    if (complete) {
        *complete = all;
    }
    return names;
}

} // namespace platform
