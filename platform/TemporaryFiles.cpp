#include "platform/TemporaryFiles.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<char*> g_slots[TemporaryFiles::kSlots];
} // namespace

int TemporaryFiles::Add(const std::string& given) {
    // Kept whole, so that the file is found whatever the current folder is by then.
    std::string path = given;
    if (path.empty() || path[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here) != nullptr) {
            path = std::string(here) + "/" + path;
        }
    }
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    for (int i = 0; i < kSlots; ++i) {
        char* expected = nullptr;
        if (g_slots[i].compare_exchange_strong(expected, copy)) {
            return i;
        }
    }
    delete[] copy;
    return -1;
}

void TemporaryFiles::Drop(int slot) {
    if (slot >= 0 && slot < kSlots) {
        delete[] g_slots[slot].exchange(nullptr);
    }
}

void TemporaryFiles::RemoveAll() noexcept {
    for (auto& slot : g_slots) {
        if (const char* path = slot.load()) {
            ::unlink(path);
        }
    }
}

std::vector<std::string> TemporaryFiles::RemoveLeftovers(const std::string& folder) {
    std::vector<std::string> removed;
    for (const std::string& name : NamesInFolder(folder)) {
        if (!IsTemporaryName(name)) {
            continue;
        }
        const std::string path = JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue; // a link, gone meanwhile, or not ours to open
        }
        struct stat held {};
        struct stat named {};
        // Its writer holds it to the end: only a file nobody holds is left over.
        // Still the same file under the name once it is held, and a regular one.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            S_ISREG(held.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0) {
            removed.push_back(name);
        }
        ::close(fd);
    }
    return removed;
}

} // namespace platform
