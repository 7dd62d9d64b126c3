#include "platform/File.h"

#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest name most file systems take for one folder entry.
constexpr std::size_t kMaxNameBytes = NAME_MAX;
constexpr char kTemporaryMark[] = ".vesk-partial-";
constexpr std::size_t kRandomChars = 6;

// A name that says what it is and whose file it will be:
// photos.tar gives .photos.tar.vesk-partial-Ab3xYz, cut to fit the folder entry
// (never inside a character).
std::string TemporaryName(const std::string& finalName) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomChars] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static unsigned counter = 0;
        unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
        for (auto& byte : random) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(seed >> 16);
        }
    }
    const std::size_t room = kMaxNameBytes - 1 - (sizeof kTemporaryMark - 1) - kRandomChars;
    std::size_t cut = std::min(finalName.size(), room);
    // Never inside a character: exFAT and NTFS refuse a name that is not whole UTF-8.
    while (cut > 0 && cut < finalName.size() &&
           (static_cast<unsigned char>(finalName[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string name = "." + finalName.substr(0, cut) + kTemporaryMark;
    for (unsigned char byte : random) {
        name += kChars[byte % (sizeof kChars - 1)];
    }
    return name;
}

std::string TemporaryPathFor(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string name = TemporaryName(FileNameOf(path));
    return folder.back() == kPathSeparator ? folder + name : JoinPath(folder, name);
}

std::atomic<std::uint32_t> g_delayPerTransfer{0};

std::vector<std::string>* g_writeBackRequests = nullptr;

void WaitForTheSeam() {
    if (const std::uint32_t delay = g_delayPerTransfer.load()) {
        ::usleep(delay);
    }
}

} // namespace

void File::SetDelayPerTransfer(std::uint32_t microseconds) {
    g_delayPerTransfer = microseconds;
}

void File::RecordWriteBackRequests(std::vector<std::string>* names) {
    g_writeBackRequests = names;
}

File::~File() {
    if (m_handle >= 0) {
        ::close(m_handle); // a destructor cannot report; Close() is the checked way
    }
    RemoveTemporary();
}

bool File::Fail(int error) {
    m_failure = std::strerror(error);
    m_failureMissing = error == ENOENT;
    m_failureDiskFull = FileError::IsDiskFullError(error);
    m_failureDiskGone = FileError::IsDiskGoneError(error);
    return false;
}

bool File::Fail(std::string reason) {
    m_failure = std::move(reason);
    m_failureMissing = false;
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return false;
}

void File::RemoveTemporary() {
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        TemporaryFiles::Drop(m_temporarySlot);
        m_temporaryPath.clear();
        m_temporarySlot = -1;
    }
}

bool File::OpenWritten(const File& writer) {
    Close();
    const std::string& name =
        writer.m_temporaryPath.empty() ? writer.m_path : writer.m_temporaryPath;
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail(errno);
    }
    m_handle = fd;
    m_path = writer.m_path;
    m_ownsHandle = true;
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::Open(const std::string& path) {
    Close();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return Fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            return Fail(EISDIR);
        }
        std::string what;
        KindOfEntry(path, &what);
        return Fail("Not a regular file (" + (what.empty() ? std::string("a special file") : what) +
                    ")");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_handle = fd;
    m_path = path;
    m_ownsHandle = true;
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    // Files are read once from start to end: let the kernel read ahead further.
    ::posix_fadvise(m_handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool File::Create(const std::string& path, bool nameIsFree) {
    Close();
    const std::string name = FileNameOf(path);
    if (name.empty()) {
        return Fail(EISDIR);
    }
    if (name.size() > kMaxNameBytes) {
        return Fail(ENAMETOOLONG);
    }
    std::string what;
    struct stat replaced {};
    const EntryKind kind = nameIsFree ? EntryKind::Missing : KindOfEntry(path, &what);
    if (kind == EntryKind::Other) {
        return Fail("Not a regular file (" + what + "); only a file or a link is replaced");
    }
    const bool keepMode = kind == EntryKind::RegularFile && ::lstat(path.c_str(), &replaced) == 0;

    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = TemporaryPathFor(path);
        // Remembered before it exists, so that a signal never leaves it behind.
        const int slot = TemporaryFiles::Add(temporary);
        int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            int error = errno;
            TemporaryFiles::Drop(slot);
            if (error == EEXIST || error == EINTR) {
                continue;
            }
            return Fail(error);
        }
        // Held while it is written and until it has its name, so that the next
        // run to write here tells it from the leftover of a run that was killed.
        // A run that is clearing leftovers may hold it for a moment: it removes
        // this one, and another name is taken.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            TemporaryFiles::Drop(slot);
            continue;
        }
        if (keepMode) {
            ::fchmod(fd, replaced.st_mode & 07777);
        }
        m_handle = fd;
        m_path = path;
        m_temporaryPath = temporary;
        m_temporarySlot = slot;
        m_ownsHandle = true;
        m_failure.clear();
        m_failureDiskFull = false;
        m_failureDiskGone = false;
        return true;
    }
    return Fail(EEXIST);
}

bool File::AttachStandardOutput() {
    Close();
    m_handle = STDOUT_FILENO;
    m_ownsHandle = false;
    m_path = "standard output";
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::AttachStandardInput() {
    Close();
    m_handle = STDIN_FILENO;
    m_ownsHandle = false;
    m_path = "standard input";
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::OpenPipe(const std::string& path) {
    Close();
    // Without O_NONBLOCK: a FIFO has its writer once the open returns, so
    // that its end is the writer's and not a read before it came.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            return Fail(EISDIR);
        }
        std::string what;
        KindOfEntry(path, &what);
        return Fail("Not a regular file or a pipe (" +
                    (what.empty() ? std::string("a special file") : what) + ")");
    }
    m_handle = fd;
    m_path = path;
    m_ownsHandle = true;
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::Commit(bool replaceExisting, bool flush) {
    if (m_temporaryPath.empty()) {
        Close();
        return true;
    }
    if (flush) {
        Sync();
    }
    const int fd = m_handle;
    m_handle = kClosed;
    // The lock on the temporary stays through the rename: a second descriptor
    // of it is closed once the file has its name.
    const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto letGo = [hold] {
        if (hold >= 0) {
            ::close(hold);
        }
    };
    if (::close(fd) != 0 && errno != EINTR) {
        int error = errno;
        RemoveTemporary();
        letGo();
        throw FileError::FromErrno(m_path, error);
    }
    std::string what;
    // Without replacing, renameat2 refuses whatever has the name by then, and
    // what it was is looked at only then.
    if (replaceExisting && KindOfEntry(m_path, &what) == EntryKind::Other) {
        RemoveTemporary();
        letGo();
        return Fail("Not a regular file (" + what + "); only a file or a link is replaced");
    }
    int result;
    if (replaceExisting) {
        result = ::rename(m_temporaryPath.c_str(), m_path.c_str());
    } else {
        result = ::renameat2(AT_FDCWD, m_temporaryPath.c_str(), AT_FDCWD, m_path.c_str(),
                             RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // The file system cannot refuse for us: look just before.
            if (KindOfEntry(m_path) != EntryKind::Missing) {
                errno = EEXIST;
            } else {
                result = ::rename(m_temporaryPath.c_str(), m_path.c_str());
            }
        }
    }
    const int renameError = errno;
    if (result != 0) {
        RemoveTemporary();
    }
    letGo();
    if (result != 0) {
        const int error = renameError;
        if (error == EEXIST) {
            if (KindOfEntry(m_path, &what) == EntryKind::Other) {
                return Fail("Not a regular file (" + what + "); only a file or a link is replaced");
            }
            return Fail("Another file took this name while it was being written; that file "
                        "was left as it is");
        }
        return Fail(error);
    }
    TemporaryFiles::Drop(m_temporarySlot);
    m_temporaryPath.clear();
    m_temporarySlot = -1;
    if (flush && !SyncFolder(FolderOf(m_path))) {
        throw FileError::FromErrno(FolderOf(m_path), errno);
    }
    return true;
}

std::size_t File::Read(void* buffer, std::size_t n) {
    WaitForTheSeam();
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    if (m_hasAhead && n > 0) {
        out[total++] = m_ahead;
        m_hasAhead = false;
    }
    while (total < n) {
        ssize_t got = ::read(m_handle, out + total, n - total);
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

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    WaitForTheSeam();
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        const ssize_t got =
            ::pread(m_handle, out + total, n - total, static_cast<off_t>(offset + total));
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

bool File::AtEnd() {
    if (m_hasAhead) {
        return false;
    }
    char next;
    if (Read(&next, 1) == 0) {
        return true;
    }
    m_ahead = next;
    m_hasAhead = true;
    return false;
}

void File::Write(const void* buffer, std::size_t n) {
    WaitForTheSeam();
    const auto* in = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        ssize_t put = ::write(m_handle, in + total, n - total);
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

std::size_t File::CopyFrom(File& source, std::size_t n) {
    WaitForTheSeam();
    if (!m_ownsHandle || source.m_hasAhead) {
        return 0; // standard output, or a byte read ahead: through the program
    }
    for (;;) {
        ssize_t copied = ::copy_file_range(source.m_handle, nullptr, m_handle, nullptr, n, 0);
        if (copied >= 0) {
            return static_cast<std::size_t>(copied);
        }
        switch (errno) {
        case EINTR:
            continue;
        case EXDEV:      // between file systems: the usual case with removable disks
        case EINVAL:     // a file the kernel cannot copy, or an older kernel
        case EOPNOTSUPP: // the file system cannot
        case ENOSYS:     // the kernel has no such call
            return 0;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EROFS:
            throw FileError::FromErrno(m_path, errno);
        default:
            throw FileError::FromErrno(source.m_path, errno);
        }
    }
}

std::uint64_t File::GetLength() const {
    struct stat st {};
    if (::fstat(m_handle, &st) != 0) {
        throw FileError::FromErrno(m_path, errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

void File::SeekToBegin() {
    if (::lseek(m_handle, 0, SEEK_SET) < 0) {
        throw FileError::FromErrno(m_path, errno);
    }
}

void File::SeekTo(std::uint64_t offset) {
    if (::lseek(m_handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw FileError::FromErrno(m_path, errno);
    }
}

void File::TruncateTo(std::uint64_t length) {
    if (::ftruncate(m_handle, static_cast<off_t>(length)) != 0) {
        throw FileError::FromErrno(m_path, errno);
    }
    SeekTo(length);
}

void File::Sync() {
    if (::fsync(m_handle) != 0 && errno != EINVAL && errno != EROFS) {
        throw FileError::FromErrno(m_path, errno);
    }
}

void File::StartWriteBack() {
    if (m_handle < 0 || !m_ownsHandle) {
        return; // standard output: a pipe or a terminal has nothing to write back
    }
    if (g_writeBackRequests != nullptr) {
        g_writeBackRequests->push_back(m_path);
    }
    // Without a wait flag the call only starts the writing: an error of the
    // device shows in the fsync that follows, not here, and a file system or
    // a kind of file that cannot (EINVAL, ESPIPE) is simply written back later.
    ::sync_file_range(m_handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool File::IsSameFileAs(const File& other) const {
    struct stat a {};
    struct stat b {};
    return m_handle >= 0 && other.m_handle >= 0 && ::fstat(m_handle, &a) == 0 &&
           ::fstat(other.m_handle, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void File::Close() {
    m_hasAhead = false;
    if (m_handle >= 0) {
        int fd = m_handle;
        m_handle = kClosed;
        // close() is not retried on EINTR: the descriptor is gone either way on Linux.
        if (m_ownsHandle && ::close(fd) != 0 && errno != EINTR) {
            int error = errno;
            RemoveTemporary();
            throw FileError::FromErrno(m_path, error);
        }
    }
    RemoveTemporary(); // a created file that was not committed is not complete
}

} // namespace platform
