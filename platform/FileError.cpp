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
    made.m_diskFull = error == ENOSPC || error == EDQUOT;
    return made;
}

} // namespace platform
