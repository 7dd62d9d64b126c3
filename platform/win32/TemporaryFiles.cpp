#include "platform/TemporaryFiles.h"

#include "platform/win32/WideText.h"

#include <atomic>
#include <cstring>

#include <windows.h>

namespace platform {

namespace {
// Kept in UTF-16, whole, ready for DeleteFileW.
std::atomic<wchar_t*> g_slots[TemporaryFiles::kSlots];
SRWLOCK g_creation = SRWLOCK_INIT;
} // namespace

int TemporaryFiles::Add(const std::string& given) {
    // Kept whole, so that the file is found whatever the current folder is by then.
    std::wstring path = WidenPath(given);
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring full(needed, L'\0');
        const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
        if (written > 0 && written < needed) {
            full.resize(written);
            path = full;
        }
    }
    wchar_t* copy = new wchar_t[path.size() + 1];
    std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    for (int i = 0; i < kSlots; ++i) {
        wchar_t* expected = nullptr;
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
    // A temporary still open is opened to be removed while open: it goes
    // when its handle closes, at the latest when the process ends.
    for (auto& slot : g_slots) {
        if (const wchar_t* path = slot.load()) {
            ::DeleteFileW(path);
        }
    }
}

void TemporaryFiles::LockCreation() noexcept {
    ::AcquireSRWLockExclusive(&g_creation);
}

void TemporaryFiles::UnlockCreation() noexcept {
    ::ReleaseSRWLockExclusive(&g_creation);
}

} // namespace platform
