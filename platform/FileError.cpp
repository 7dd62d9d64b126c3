#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

namespace platform {

FileError::FileError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), m_path(std::move(path)),
      m_reason(std::move(reason)) {}

FileError FileError::FromErrno(const std::string& path, int error) {
    FileError made(path, std::strerror(error));
    made.m_error = error;
    made.m_diskFull = IsDiskFullError(error);
    made.m_diskGone = IsDiskGoneError(error);
    return made;
}

bool FileError::IsDiskFullError(int error) {
    // A folder with no entry left or a file system out of inodes says ENOSPC too.
    return error == ENOSPC || error == EDQUOT;
}

bool FileError::IsDiskGoneError(int error) {
    return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO || error == ESTALE;
}

} // namespace platform
