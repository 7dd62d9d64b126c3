/*
 * Builds the exception that carries a failed file operation's path, reason and code, and marks the
 * code as disk full or disk gone so that a caller need not read the text. FromErrno compares errno
 * values itself; FromWindowsError uses the two predicates, which File::Fail also calls for
 * failures it reports without throwing.
 */
#include "platform/FileError.h"

#include "platform/win32/SystemMessage.h"

#include <cerrno>
#include <cstring>

#include <windows.h>

namespace platform {

namespace {
// ERROR_DISK_QUOTA_EXCEEDED: the user's share of the disk is used up.
// mingw-w64's headers do not name it.
constexpr unsigned long kDiskQuotaExceeded = 1295;
// ERROR_DEVICE_REMOVED: a drive taken away while a file on it was open.
constexpr unsigned long kDeviceRemoved = 1617;
} // namespace

// The base class is initialised first, so path and reason are joined before either is moved from.
FileError::FileError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), m_path(std::move(path)),
      m_reason(std::move(reason)) {}

FileError FileError::FromErrno(const std::string& path, int error) {
    FileError made(path, std::strerror(error));
    made.m_error = error;
    made.m_diskFull = error == ENOSPC;
    made.m_diskGone = error == ENOENT || error == ENODEV || error == EIO;
    return made;
}

FileError FileError::FromWindowsError(const std::string& path, unsigned long code) {
    FileError made(path, SystemMessage(code));
    made.m_error = static_cast<int>(code);
    made.m_diskFull = IsDiskFullError(static_cast<int>(code));
    made.m_diskGone = IsDiskGoneError(static_cast<int>(code));
    return made;
}

bool FileError::IsDiskFullError(int error) {
    const auto code = static_cast<unsigned long>(error);
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == kDiskQuotaExceeded;
}

bool FileError::IsDiskGoneError(int error) {
    const auto code = static_cast<unsigned long>(error);
    // A file or path not found counts as gone too, as ENOENT does in FromErrno.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_NOT_READY || code == ERROR_DEV_NOT_EXIST || code == kDeviceRemoved ||
           code == ERROR_NO_MEDIA_IN_DRIVE;
}

} // namespace platform
