#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A read, write or close that failed on a file that was already open: a full
// disk, a removed disk. Carries the file's path and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, std::string reason);

    // Builds the error from an errno value.
    static FileError FromErrno(const std::string& path, int error);
    // Builds the error from a Windows error code (GetLastError()), with the
    // system's message for it. Only the Windows build has it.
    static FileError FromWindowsError(const std::string& path, unsigned long code);

    const std::string& Path() const { return m_path; }
    const std::string& Reason() const { return m_reason; }
    // The system's error number behind it: an errno value (ENOSPC, ...) or on
    // Windows its error code; 0 when it has none.
    int SystemError() const { return m_error; }
    // Whether the disk (or the user's share of it) is full: another disk may
    // take what did not fit.
    bool IsDiskFull() const { return m_diskFull; }
    // Whether the disk went away under the file: its folder removed, the
    // volume unmounted or pulled out. Another disk may take what was written.
    bool IsDiskGone() const { return m_diskGone; }

    // What a system error number (errno; a Windows error code there) says of
    // the disk, for a create or rename that failed as well as for a write.
    static bool IsDiskFullError(int error);
    static bool IsDiskGoneError(int error);

private:
    std::string m_path;
    std::string m_reason;
    int m_error = 0;
    bool m_diskFull = false;
    bool m_diskGone = false;
};

} // namespace platform
