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

    const std::string& Path() const { return m_path; }
    const std::string& Reason() const { return m_reason; }
    // The system's error number behind it (ENOSPC, ...), 0 when it has none.
    int SystemError() const { return m_error; }

private:
    std::string m_path;
    std::string m_reason;
    int m_error = 0;
};

} // namespace platform
