/*
 * Answers questions about files and folders by path, such as what an entry is, which disk it is
 * on, its full spelling and the names in a folder, and removes files. Questions that need a handle
 * go through Entry, which closes it on every way out. Failure shows in the return value or in
 * complete, with a reason only where the caller can pass a place for one. No state is kept between
 * calls.
 */
#include "platform/FileSystem.h"

#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for asking about an entry, folders included; with the link itself
// when withoutFollowing. Closed when it goes.
class Entry {
public:
    // Backup semantics are what let CreateFileW open a folder. A failed open is not reported here,
    // so IsOpen() has to be checked before Handle() is used.
    Entry(const std::string& path, bool withoutFollowing)
        : m_handle(::CreateFileW(
              WidenPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
              FILE_FLAG_BACKUP_SEMANTICS | (withoutFollowing ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
              nullptr)) {}
    ~Entry() {
        if (IsOpen()) {
            ::CloseHandle(m_handle);
        }
    }
    // A copy would close the same handle a second time.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Windows counts time in 100 ns steps from 1601; the seconds here count from 1970.
constexpr std::int64_t kStepsPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// The UNC form is tested first because the shorter prefix matches it too, and cutting only that
// would leave UNC\server\share.
std::wstring WithoutLongPrefix(std::wstring path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        return L"\\" + path.substr(7); // \\?\UNC\server\share -> \\server\share
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        return path.substr(4);
    }
    return path;
}

} // namespace

bool RemoveFile(const std::string& path, std::string* reason) {
    const std::wstring name = WidenPath(path);
    if (::DeleteFileW(name.c_str())) {
        return true;
    }
    // Kept now, since the attribute query below may overwrite it; it is the reason given if no
    // second attempt is made.
    DWORD error = ::GetLastError();
    // Windows removes no read-only file; the caller removes only what it was
    // agreed to remove, so the mark goes first (and comes back on failure).
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
            FILE_ATTRIBUTE_READONLY &&
        ::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (::DeleteFileW(name.c_str())) {
            return true;
        }
        // The second refusal is the one to report, and is read before restoring the attributes can
        // change it.
        error = ::GetLastError();
        ::SetFileAttributesW(name.c_str(), attributes);
    }
    if (reason != nullptr) {
        *reason = SystemMessage(error);
    }
    return false;
}

FolderLookup LookUpFolder(const std::string& path, std::string* reason) {
    const DWORD attributes = ::GetFileAttributesW(WidenPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A missing folder is an answer and not a failure, so reason is left untouched.
        if (IsMissingError(error)) {
            return FolderLookup::Missing;
        }
        if (reason != nullptr) {
            *reason = SystemMessage(error);
        }
        return FolderLookup::Unreadable;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderLookup::Folder
                                                        : FolderLookup::NotAFolder;
}

std::optional<std::uint64_t> DiskOfFolder(const std::string& folder) {
    // Links are followed, so a link to a folder gives the disk its target is on.
    const Entry entry(folder, false);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry.IsOpen() || !::GetFileInformationByHandle(entry.Handle(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return info.dwVolumeSerialNumber;
}

std::string CanonicalPath(const std::string& path) {
    const Entry entry(path, false);
    if (!entry.IsOpen()) {
        return {};
    }
    std::wstring resolved(MAX_PATH, L'\0');
    // A count below the buffer's size is the length without the NUL; otherwise it is the size
    // needed. A path of 299 characters first gives 300 against 260, the buffer grows to 301, and
    // the next call gives 299.
    for (;;) {
        const DWORD chars = ::GetFinalPathNameByHandleW(entry.Handle(), resolved.data(),
                                                        static_cast<DWORD>(resolved.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (chars == 0) {
            break;
        }
        if (chars < resolved.size()) {
            resolved.resize(chars);
            return Narrow(WithoutLongPrefix(resolved));
        }
        resolved.resize(chars + 1);
    }
    // No final name (some file systems have none): the full spelling of the given one.
    const std::wstring given = WidenPath(path);
    // Asked with no buffer, the call gives the size including the NUL; asked again, the length
    // without it. A second count that is not smaller means failure, and the result becomes empty.
    std::wstring full(::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD chars = full.empty()
                            ? 0
                            : ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                                 full.data(), nullptr);
    full.resize(chars < full.size() ? chars : 0);
    return Narrow(WithoutLongPrefix(full));
}

namespace {

// Everything is read through one handle, so the fields describe one entry even if the path is
// given to another file meanwhile.
std::optional<FileIdentity> Describe(const std::string& path, bool withoutFollowing) {
    const Entry entry(path, withoutFollowing);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry.IsOpen() || !::GetFileInformationByHandle(entry.Handle(), &info)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.disk = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.length = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Stands when the allocation size cannot be had.
    identity.allocatedBytes = identity.length;
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(entry.Handle(), FileStandardInfo, &standard,
                                       sizeof standard)) {
        identity.allocatedBytes = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
    }
    // The change time moves with the data and with the entry, as st_ctime does;
    // where it is not kept, the last write.
    std::int64_t steps = (std::int64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                         info.ftLastWriteTime.dwLowDateTime;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(entry.Handle(), FileBasicInfo, &basic, sizeof basic) &&
        basic.ChangeTime.QuadPart != 0) {
        steps = basic.ChangeTime.QuadPart;
    }
    // For example, 116,444,736,005,000,000 steps are 11,644,473,600 whole seconds and 5,000,000
    // steps over, which gives 0 seconds and 500,000,000 ns.
    identity.changedSeconds = steps / kStepsPerSecond - kSecondsFrom1601To1970;
    identity.changedNanoseconds = steps % kStepsPerSecond * 100;
    // A link opened as itself carries the reparse attribute, so it is not regular.
    identity.regular =
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        ::GetFileType(entry.Handle()) == FILE_TYPE_DISK;
    return identity;
}

} // namespace

// Describes a link itself; IdentityOfTarget describes what it leads to.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    return Describe(path, true);
}

std::optional<FileIdentity> IdentityOfTarget(const std::string& path) {
    return Describe(path, false);
}

std::size_t LongestNameIn(const std::string& folder) {
    wchar_t root[MAX_PATH + 1] = {};
    // Counted in UTF-16 units, as NameLength counts, so the two can be compared. An empty folder
    // means the current one, and 0 means the limit could not be found.
    DWORD most = 0;
    if (!::GetVolumePathNameW(WidenPath(folder.empty() ? std::string(".") : folder).c_str(), root,
                              MAX_PATH) ||
        !::GetVolumeInformationW(root, nullptr, 0, nullptr, &most, nullptr, nullptr, 0)) {
        return 0;
    }
    return most;
}

std::size_t NameLength(const std::string& name) {
    return Widen(name).size();
}

std::vector<std::string> NamesInFolder(const std::string& folder, bool* complete) {
    std::wstring pattern = WidenPath(folder);
    // No backslash goes after a colon: C:* lists the drive's current folder, C:\* would list its
    // root.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
        pattern.back() != L':') {
        pattern += L'\\';
    }
    pattern += L'*';
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    if (complete) {
        *complete = false;
    }
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root without a file gives no entry at all, not even ".".
        if (complete) {
            *complete = ::GetLastError() == ERROR_FILE_NOT_FOUND;
        }
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Narrow(name));
        }
    } while (::FindNextFileW(search, &found));
    // The loop ends on an error as well as after the last entry, and only this code tells which.
    // It must be read before FindClose can change it; the names found so far are returned either
    // way.
    const bool all = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (complete) {
        *complete = all;
    }
    return names;
}

} // namespace platform
