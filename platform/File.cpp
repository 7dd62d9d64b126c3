#include "platform/File.h"

#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

File::~File() {
    if (m_fd >= 0) {
        ::close(m_fd); // a destructor cannot report; Close() is the checked way
    }
}

bool File::OpenWith(const std::string& path, int flags) {
    Close();
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool File::Open(const std::string& path) {
    if (!OpenWith(path, O_RDONLY)) {
        return false;
    }
    // Files are read once from start to end: let the kernel read ahead further.
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool File::Create(const std::string& path) {
    return OpenWith(path, O_WRONLY | O_CREAT | O_TRUNC);
}

std::size_t File::Read(void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        ssize_t got = ::read(m_fd, out + total, n - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError::FromErrno(m_path, errno);
        }
        if (got == 0) {
            break; // end of file
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void File::Write(const void* buffer, std::size_t n) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        ssize_t put = ::write(m_fd, in + total, n - total);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError::FromErrno(m_path, errno);
        }
        if (put == 0) {
            throw FileError::FromErrno(m_path, ENOSPC);
        }
        total += static_cast<std::size_t>(put);
    }
}

std::uint64_t File::GetLength() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        throw FileError::FromErrno(m_path, errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

void File::SeekToBegin() {
    if (::lseek(m_fd, 0, SEEK_SET) < 0) {
        throw FileError::FromErrno(m_path, errno);
    }
}

void File::Sync() {
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        throw FileError::FromErrno(m_path, errno);
    }
}

void File::Close() {
    if (m_fd < 0) {
        return;
    }
    int fd = m_fd;
    m_fd = -1;
    // close() is not retried on EINTR: the descriptor is gone either way on Linux.
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileError::FromErrno(m_path, errno);
    }
}

} // namespace platform
