#include "platform/ArchiveLock.h"

#include "platform/Path.h"
#include "platform/Sha256.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The name of one archive's lock: its description's folder by device and
// inode, its name in lower case, hashed to a length every file system takes.
std::string LockName(const struct stat& folder, const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    Sha256 hash;
    hash.Add(lower.data(), lower.size());
    char head[64];
    std::snprintf(head, sizeof head, "vesk-%llx-%llx-",
                  static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    return head + hash.HexDigest().substr(0, 32) + ".lock";
}

// A folder only this user can enter and change, and not a link to one.
bool IsPrivateFolder(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = S_ISLNK(st.st_mode) ? "Is a symbolic link, not a folder of this user"
                                     : "Is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        reason = "Belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        reason = "Others may enter or change it";
        return false;
    }
    return true;
}

std::string g_temporaryBase = "/tmp";

} // namespace

void ArchiveLock::SetTemporaryBase(const std::string& folder) {
    g_temporaryBase = folder.empty() ? "/tmp" : folder;
}

ArchiveLock::~ArchiveLock() {
    Release();
}

std::string ArchiveLock::LockFolder(std::string& failurePath, std::string& reason) {
    // The system's runtime folder when it is truly the user's own, as the
    // window's socket takes it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string ignored;
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime, ignored)) {
        return runtime;
    }
    const std::string folder = g_temporaryBase + "/vesk-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failurePath = folder;
        reason = std::strerror(errno);
        return {};
    }
    if (!IsPrivateFolder(folder, reason)) {
        failurePath = folder;
        return {};
    }
    return folder;
}

ArchiveLock::Outcome ArchiveLock::Take(const std::string& descriptionPath, bool writing) {
    m_failurePath.clear();
    m_reason.clear();
    struct stat folder {};
    if (::stat(FolderOf(descriptionPath).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        Release();
        return Outcome::NoFolder;
    }
    const std::string locks = LockFolder(m_failurePath, m_reason);
    if (locks.empty()) {
        Release();
        return Outcome::Unavailable;
    }
    const std::string path = JoinPath(locks, LockName(folder, FileNameOf(descriptionPath)));
    if (IsHeld() && path == m_path && writing == m_writing) {
        return Outcome::Held; // this run has it already, and keeps it without a gap
    }
    Release();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_failurePath = path;
        m_reason = std::strerror(errno);
        return Outcome::Unavailable;
    }
    int result;
    do {
        result = ::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_handle = fd;
        m_path = path;
        m_writing = writing;
        return Outcome::Held;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        ::close(fd);
        m_failurePath = path;
        m_reason = std::strerror(error);
        return Outcome::Unavailable;
    }
    // Who holds it: readers let another reader in, a writer lets nobody.
    Outcome other = Outcome::Writing;
    if (writing && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        other = Outcome::Reading;
    }
    ::close(fd);
    return other;
}

void ArchiveLock::Release() {
    if (m_handle >= 0) {
        ::close(m_handle); // the lock goes with the descriptor; the file stays for the next run
        m_handle = -1;
    }
}

bool ArchiveLock::IsHeld() const {
    return m_handle >= 0;
}

} // namespace platform
