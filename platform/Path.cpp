#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string::size_type LastSeparator(const std::string& path) {
    return path.rfind(kPathSeparator);
}

std::string FileNameOf(const std::string& path) {
    auto sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return dir + kPathSeparator + name;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

static bool SyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFileAndDirectory(const std::string& path) {
    auto sep = LastSeparator(path);
    std::string dir = sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
    bool fileOk = SyncPath(path, O_RDONLY);
    bool dirOk = SyncPath(dir, O_RDONLY | O_DIRECTORY);
    return fileOk && dirOk;
}

} // namespace platform
