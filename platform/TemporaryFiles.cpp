#include "platform/TemporaryFiles.h"

#include <atomic>
#include <cstring>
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

} // namespace platform
