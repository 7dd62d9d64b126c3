/*
 * Splits and joins paths by their text alone, and asks the system about the files they name. The
 * text functions go by the last '/' and tidy nothing: "a/b/" has an empty file name and the folder
 * "a/b". The others look the path up at each call and keep nothing between calls.
 * SyncFileAndDirectory uses both halves, taking the folder to flush from FolderOf.
 */
#include "platform/Path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsSeparator(char c) {
    return c == kPathSeparator;
}

std::string::size_type RootLength(const std::string& path) {
    return !path.empty() && path[0] == kPathSeparator ? 1 : 0;
}

std::string::size_type LastSeparator(const std::string& path) {
    return path.rfind(kPathSeparator);
}

std::string FileNameOf(const std::string& path) {
    auto sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderOf(const std::string& path) {
    auto sep = LastSeparator(path);
    // "/a" has its separator at 0, where substr would give "", which names no folder that
    // SyncFolder could open.
    return sep == std::string::npos ? "."
           : sep == 0               ? std::string(1, kPathSeparator)
                                    : path.substr(0, sep);
}

std::string FolderPartOf(const std::string& path) {
    auto sep = LastSeparator(path);
    return sep == std::string::npos ? "." : path.substr(0, sep);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return dir + kPathSeparator + name;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // stat follows symbolic links, so a link and its target count as one file. A path that cannot
    // be looked up matches nothing, not even itself.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::string::size_type i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

EntryKind KindOfEntry(const std::string& path, std::string* what) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return EntryKind::Missing;
    }
    if (S_ISREG(st.st_mode)) {
        return EntryKind::RegularFile;
    }
    if (S_ISLNK(st.st_mode)) {
        return EntryKind::SymbolicLink;
    }
    // Only Other fills in what; for the other kinds the caller's string stays as it was.
    if (what != nullptr) {
        *what = S_ISDIR(st.st_mode)    ? "a folder"
                : S_ISFIFO(st.st_mode) ? "a FIFO"
                : S_ISSOCK(st.st_mode) ? "a socket"
                : S_ISCHR(st.st_mode)  ? "a character device"
                : S_ISBLK(st.st_mode)  ? "a block device"
                                       : "not a regular file";
    }
    return EntryKind::Other;
}

static bool SyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // EINVAL (this kind of file cannot be synced) and EROFS (read-only file system) count as
    // success. The result is taken before close, which may change errno.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

bool SyncFileAndDirectory(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO. The folder is
    // synced even when this fails.
    bool fileOk = SyncPath(path, O_RDONLY | O_NONBLOCK);
    bool dirOk = SyncFolder(FolderOf(path));
    return fileOk && dirOk;
}

bool SyncFolder(const std::string& folder) {
    return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

std::string WhyNameCannotBeCreated(const std::string&) {
    return {};
}

std::string FileNameFromStoredName(const std::string& stored) {
    return stored;
}

} // namespace platform
