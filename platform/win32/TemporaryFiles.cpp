#include "platform/TemporaryFiles.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <cstring>

#include <windows.h>

namespace platform {

namespace {
// Kept in UTF-16, whole, ready for DeleteFileW.
std::atomic<wchar_t*> g_slots[TemporaryFiles::kSlots];
// The handles of those open now: no delete sharing, so removed through them.
std::atomic<void*> g_handles[TemporaryFiles::kSlots];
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
        g_handles[slot] = nullptr;
        delete[] g_slots[slot].exchange(nullptr);
    }
}

void TemporaryFiles::Hold(int slot, void* handle) noexcept {
    if (slot >= 0 && slot < kSlots) {
        g_handles[slot] = handle;
    }
}

void TemporaryFiles::RemoveAll() noexcept {
    // A temporary still open is marked through its own handle to be removed:
    // it goes when the handle closes, at the latest when the process ends.
    for (int i = 0; i < kSlots; ++i) {
        if (void* handle = g_handles[i].load()) {
            FILE_DISPOSITION_INFO disposition{};
            disposition.DeleteFile = TRUE;
            if (::SetFileInformationByHandle(static_cast<HANDLE>(handle), FileDispositionInfo,
                                             &disposition, sizeof disposition)) {
                continue;
            }
        }
        if (const wchar_t* path = g_slots[i].load()) {
            ::DeleteFileW(path);
        }
    }
}

std::vector<std::string> TemporaryFiles::RemoveLeftovers(const std::string& folder) {
    // A live run opened its temporary without delete sharing: removing it
    // fails with a sharing violation and it stays.
    std::vector<std::string> removed;
    for (const std::string& name : NamesInFolder(folder)) {
        if (IsTemporaryName(name) && ::DeleteFileW(WidenPath(JoinPath(folder, name)).c_str())) {
            removed.push_back(name);
        }
    }
    return removed;
}

void TemporaryFiles::LockCreation() noexcept {
    ::AcquireSRWLockExclusive(&g_creation);
}

void TemporaryFiles::UnlockCreation() noexcept {
    ::ReleaseSRWLockExclusive(&g_creation);
}

} // namespace platform
