#include "platform/ArchiveLock.h"

#include "platform/Path.h"
#include "platform/Sha256.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include <windows.h>

namespace platform {

namespace {

// The name of one archive's lock: its description's folder by volume serial
// number and file ID, its name in upper case as the file system compares
// names, hashed to a length every file system takes.
std::string LockName(const BY_HANDLE_FILE_INFORMATION& folder, const std::string& name) {
    std::wstring wide = Widen(name);
    if (!wide.empty()) {
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    const std::string upper = Narrow(wide);
    Sha256 hash;
    hash.Add(upper.data(), upper.size());
    char head[80];
    std::snprintf(head, sizeof head, "vesk-%lx-%lx%08lx-",
                  static_cast<unsigned long>(folder.dwVolumeSerialNumber),
                  static_cast<unsigned long>(folder.nFileIndexHigh),
                  static_cast<unsigned long>(folder.nFileIndexLow));
    return head + hash.HexDigest().substr(0, 32) + ".lock";
}

HANDLE AsHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

} // namespace

void ArchiveLock::SetTemporaryBase(const std::string&) {
    // Windows keeps its locks under %LOCALAPPDATA%: there is no /tmp to stand for.
}

ArchiveLock::~ArchiveLock() {
    Release();
}

std::string ArchiveLock::LockFolder(std::string& failurePath, std::string& reason) {
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') {
        failurePath = "%LOCALAPPDATA%";
        reason = "Is not set";
        return {};
    }
    const std::string folder = JoinPath(Narrow(local), "Vesk");
    if (!::CreateDirectoryW(WidenPath(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        failurePath = folder;
        reason = SystemMessage(::GetLastError());
        return {};
    }
    return folder;
}

ArchiveLock::Outcome ArchiveLock::Take(const std::string& descriptionPath, bool writing) {
    m_failurePath.clear();
    m_reason.clear();
    // The folder is opened only to be told its identity, and closed at once.
    HANDLE folder = ::CreateFileW(WidenPath(FolderOf(descriptionPath)).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        Release();
        return Outcome::NoFolder;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool described = ::GetFileInformationByHandle(folder, &info) != 0;
    ::CloseHandle(folder);
    if (!described || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Release();
        return Outcome::NoFolder;
    }
    const std::string locks = LockFolder(m_failurePath, m_reason);
    if (locks.empty()) {
        Release();
        return Outcome::Unavailable;
    }
    const std::string path = JoinPath(locks, LockName(info, FileNameOf(descriptionPath)));
    if (IsHeld() && path == m_path && writing == m_writing) {
        return Outcome::Held; // this run has it already, and keeps it without a gap
    }
    Release();
    HANDLE handle = ::CreateFileW(WidenPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_failurePath = path;
        m_reason = SystemMessage(::GetLastError());
        return Outcome::Unavailable;
    }
    auto lock = [handle](DWORD how) {
        OVERLAPPED at{};
        return ::LockFileEx(handle, how | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
    };
    if (lock(writing ? LOCKFILE_EXCLUSIVE_LOCK : 0)) {
        m_handle = handle;
        m_path = path;
        m_writing = writing;
        return Outcome::Held;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        ::CloseHandle(handle);
        m_failurePath = path;
        m_reason = SystemMessage(error);
        return Outcome::Unavailable;
    }
    // Who holds it: readers let another reader in, a writer lets nobody.
    Outcome other = Outcome::Writing;
    if (writing && lock(0)) {
        other = Outcome::Reading;
    }
    ::CloseHandle(handle); // its locks go with it
    return other;
}

void ArchiveLock::Release() {
    if (m_handle != nullptr) {
        ::CloseHandle(AsHandle(m_handle)); // the lock goes with the handle
        m_handle = nullptr;
    }
}

bool ArchiveLock::IsHeld() const {
    return m_handle != nullptr;
}

} // namespace platform
