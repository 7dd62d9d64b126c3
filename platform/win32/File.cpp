#include "platform/File.h"

#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/TemporaryFiles.h"
#include "platform/win32/FileLayerSeams.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <bcrypt.h>

namespace platform {

namespace {

// The longest name NTFS, exFAT and FAT take for one folder entry, in UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;
constexpr wchar_t kTemporaryMark[] = L".vesk-partial-";
constexpr std::size_t kRandomChars = 6;
// One ReadFile or WriteFile moves at most this much: its count is 32 bits.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// Every open lets others read, write, rename and remove the file, as a POSIX
// descriptor does: a file being read can be replaced, and the temporary can be
// removed by the interrupt handler while it is being written.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// A name that says what it is and whose file it will be:
// photos.tar gives .photos.tar.vesk-partial-Ab3xYz, cut to fit the folder entry
// (never inside a character).
std::string TemporaryName(const std::string& finalName) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomChars] = {};
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        static std::atomic<unsigned> counter{0};
        unsigned seed = static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761u +
                        ++counter * 40503u + static_cast<unsigned>(::GetTickCount());
        for (auto& byte : random) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(seed >> 16);
        }
    }
    const std::size_t room =
        kMaxNameUnits - 1 - (sizeof kTemporaryMark / sizeof(wchar_t) - 1) - kRandomChars;
    std::wstring name = Widen(finalName);
    if (name.size() > room) {
        std::size_t cut = room;
        if (name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) {
            --cut; // not between the two halves of one character
        }
        name.resize(cut);
    }
    name = L"." + name + kTemporaryMark;
    for (unsigned char byte : random) {
        name += static_cast<wchar_t>(kChars[byte % (sizeof kChars - 1)]);
    }
    return Narrow(name);
}

// Beside the final name, in the folder as it is spelt there (A:photos.vsk
// gives A:.photos.vsk.vesk-partial-Ab3xYz, in the drive's current folder).
std::string TemporaryPathFor(const std::string& path) {
    const std::string name = TemporaryName(FileNameOf(path));
    const std::string::size_type sep = LastSeparator(path);
    return sep == std::string::npos ? name : path.substr(0, sep + 1) + name;
}

std::atomic<std::uint32_t> g_delayPerTransfer{0};

std::vector<std::string>* g_writeBackRequests = nullptr;

void WaitForTheSeam() {
    if (const std::uint32_t delay = g_delayPerTransfer.load()) {
        ::Sleep((delay + 999) / 1000);
    }
}

// Closes a handle. That of a temporary is first taken back from the interrupt
// handler, which waits meanwhile, so that it never uses a closed handle.
BOOL CloseFileHandle(HANDLE handle, int slot) {
    if (slot < 0) {
        return ::CloseHandle(handle);
    }
    TemporaryFiles::LockCreation();
    TemporaryFiles::Hold(slot, nullptr);
    const BOOL closed = ::CloseHandle(handle);
    const DWORD error = ::GetLastError();
    TemporaryFiles::UnlockCreation();
    ::SetLastError(error);
    return closed;
}

bool IsDiskFile(HANDLE handle) {
    return ::GetFileType(handle) == FILE_TYPE_DISK;
}

// What a handle that is not a regular file holds, for the reason of a refusal.
std::string WhatIsOpen(HANDLE handle, const BY_HANDLE_FILE_INFORMATION* info) {
    switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return "a character device";
    case FILE_TYPE_PIPE:
        return "a pipe";
    case FILE_TYPE_DISK:
        if (info != nullptr && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return "a folder";
        }
        return "a device";
    default:
        return "a special file";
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
    if (m_handle != kClosed && m_ownsHandle) {
        // A destructor cannot report; Close() is the checked way.
        CloseFileHandle(AsHandle(m_handle), m_temporarySlot);
    }
    RemoveTemporary();
}

bool File::Fail(int error) {
    const auto code = static_cast<DWORD>(error);
    m_failure = SystemMessage(code);
    m_failureMissing = IsMissingError(code);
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
        ::DeleteFileW(WidenPath(m_temporaryPath).c_str());
        TemporaryFiles::Drop(m_temporarySlot);
        m_temporaryPath.clear();
        m_temporarySlot = -1;
    }
}

bool File::OpenWritten(const File& writer) {
    Close();
    const std::string& name =
        writer.m_temporaryPath.empty() ? writer.m_path : writer.m_temporaryPath;
    // Sharing delete, so that the writer's rename of the temporary still goes.
    HANDLE handle =
        ::CreateFileW(WidenPath(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail(static_cast<int>(::GetLastError()));
    }
    m_handle = handle;
    m_path = writer.m_path;
    m_ownsHandle = true;
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::Open(const std::string& path) {
    Close();
    // A folder opens too (backup semantics), so that it is refused by what it
    // is and not with "Access is denied".
    HANDLE handle = ::CreateFileW(
        WidenPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail(static_cast<int>(::GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool described = IsDiskFile(handle) && ::GetFileInformationByHandle(handle, &info);
    if (!described || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        const std::string what = WhatIsOpen(handle, described ? &info : nullptr);
        ::CloseHandle(handle);
        return Fail("Not a regular file (" + what + ")");
    }
    m_handle = handle;
    m_path = path;
    m_ownsHandle = true;
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::Create(const std::string& path, bool nameIsFree) {
    Close();
    const std::string name = FileNameOf(path);
    if (name.empty()) {
        return Fail("Not a regular file (a folder)");
    }
    if (Widen(name).size() > kMaxNameUnits) {
        // The words the engine gives a name too long, which the tool knows.
        return Fail(std::string(std::strerror(ENAMETOOLONG)));
    }
    std::string what;
    if (!nameIsFree && KindOfEntry(path, &what) == EntryKind::Other) {
        return Fail("Not a regular file (" + what + "); only a file or a link is replaced");
    }

    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = TemporaryPathFor(path);
        // Remembered before it exists, and created while the interrupt handler
        // waits, so that an interrupt never leaves it behind.
        TemporaryFiles::LockCreation();
        const int slot = TemporaryFiles::Add(temporary);
        // Without delete sharing, so that the next run to write here tells it
        // from the leftover of a run that was killed; the interrupt handler
        // removes it through this handle.
        HANDLE handle =
            ::CreateFileW(WidenPath(temporary).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = ::GetLastError();
        if (handle != INVALID_HANDLE_VALUE) {
            TemporaryFiles::Hold(slot, handle);
        }
        TemporaryFiles::UnlockCreation();
        if (handle == INVALID_HANDLE_VALUE) {
            TemporaryFiles::Drop(slot);
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return Fail(static_cast<int>(error));
        }
        m_handle = handle;
        m_path = path;
        m_temporaryPath = temporary;
        m_temporarySlot = slot;
        m_ownsHandle = true;
        m_failure.clear();
        m_failureDiskFull = false;
        m_failureDiskGone = false;
        return true;
    }
    return Fail(ERROR_FILE_EXISTS);
}

bool File::AttachStandardOutput() {
    Close();
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return Fail(handle == nullptr ? static_cast<int>(ERROR_INVALID_HANDLE)
                                      : static_cast<int>(::GetLastError()));
    }
    // The bytes go out as they are: what the C library buffered first, and
    // never through its text mode, which would turn each LF into CR LF.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    m_handle = handle;
    m_ownsHandle = false;
    m_path = "standard output";
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::AttachStandardInput() {
    Close();
    HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return Fail(handle == nullptr ? static_cast<int>(ERROR_INVALID_HANDLE)
                                      : static_cast<int>(::GetLastError()));
    }
    // The bytes come in as they are, never through the C library's text mode.
    _setmode(_fileno(stdin), _O_BINARY);
    m_handle = handle;
    m_ownsHandle = false;
    m_path = "standard input";
    m_failure.clear();
    m_failureDiskFull = false;
    m_failureDiskGone = false;
    return true;
}

bool File::OpenPipe(const std::string& path) {
    Close();
    // A named pipe (\\.\pipe\NAME) or a file; the open waits for nothing.
    HANDLE handle =
        ::CreateFileW(WidenPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail(static_cast<int>(::GetLastError()));
    }
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_PIPE && !IsDiskFile(handle)) {
        const std::string what = WhatIsOpen(handle, nullptr);
        ::CloseHandle(handle);
        return Fail("Not a regular file or a pipe (" + what + ")");
    }
    m_handle = handle;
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
    HANDLE handle = AsHandle(m_handle);
    m_handle = kClosed;
    if (!CloseFileHandle(handle, m_temporarySlot)) {
        const DWORD error = ::GetLastError();
        RemoveTemporary();
        throw FileError::FromWindowsError(m_path, error);
    }
    std::string what;
    if (KindOfEntry(m_path, &what) == EntryKind::Other) {
        RemoveTemporary();
        return Fail("Not a regular file (" + what + "); only a file or a link is replaced");
    }
    // Without replacing, MoveFileExW refuses a name that exists; with it, a
    // file or a link of that name is replaced, the link itself. Windows has
    // no folder to flush: the rename is written through instead.
    DWORD how = 0;
    if (replaceExisting) {
        how |= MOVEFILE_REPLACE_EXISTING;
    }
    if (flush) {
        how |= MOVEFILE_WRITE_THROUGH;
    }
    const std::wstring finalName = WidenPath(m_path);
    // NTFS refuses to replace a read-only file by a rename, and only now,
    // after every byte is written: the caller agreed to the replacement, so the
    // attribute goes first, and comes back when the rename fails after all.
    DWORD readOnly = INVALID_FILE_ATTRIBUTES;
    if (replaceExisting) {
        const DWORD attributes = ::GetFileAttributesW(finalName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (!::SetFileAttributesW(finalName.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
                const DWORD error = ::GetLastError();
                RemoveTemporary();
                return Fail("The file there is read-only and its attribute cannot be cleared (" +
                            SystemMessage(error) + "); it was left as it is");
            }
            readOnly = attributes;
        }
    }
    const bool refused =
        file_layer_seams::RefusesReplacingReadOnly() && replaceExisting && [&finalName] {
            const DWORD now = ::GetFileAttributesW(finalName.c_str());
            return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY) != 0;
        }();
    if (refused || !::MoveFileExW(WidenPath(m_temporaryPath).c_str(), finalName.c_str(), how)) {
        const DWORD error = refused ? static_cast<DWORD>(ERROR_ACCESS_DENIED) : ::GetLastError();
        if (readOnly != INVALID_FILE_ATTRIBUTES) {
            ::SetFileAttributesW(finalName.c_str(), readOnly);
        }
        RemoveTemporary();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            return Fail("Another file took this name while it was being written; that file "
                        "was left as it is");
        }
        return Fail(static_cast<int>(error));
    }
    TemporaryFiles::Drop(m_temporarySlot);
    m_temporaryPath.clear();
    m_temporarySlot = -1;
    if (flush) {
        // MOVEFILE_WRITE_THROUGH waits for a move done as a copy only; a
        // rename within a volume is flushed under the file's final name.
        HANDLE renamed = ::CreateFileW(finalName.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (renamed == INVALID_HANDLE_VALUE) {
            throw FileError::FromWindowsError(m_path, ::GetLastError());
        }
        file_layer_seams::NoteFlush(m_path);
        const bool flushed = ::FlushFileBuffers(renamed) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(renamed);
        if (!flushed) {
            throw FileError::FromWindowsError(m_path, error);
        }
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
        const auto ask = static_cast<DWORD>(std::min(n - total, kMostPerCall));
        DWORD got = 0;
        if (!::ReadFile(AsHandle(m_handle), out + total, ask, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                break; // the writer has gone: the end
            }
            throw FileError::FromWindowsError(m_path, error);
        }
        if (got == 0) {
            break; // end of file
        }
        total += got;
    }
    return total;
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    WaitForTheSeam();
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        const auto ask = static_cast<DWORD>(std::min(n - total, kMostPerCall));
        const std::uint64_t at = offset + total;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xffffffffu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(AsHandle(m_handle), out + total, ask, &got, &where)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                break; // at or past the end
            }
            throw FileError::FromWindowsError(m_path, error);
        }
        if (got == 0) {
            break; // end of file
        }
        total += got;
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
        const auto give = static_cast<DWORD>(std::min(n - total, kMostPerCall));
        DWORD put = 0;
        if (!::WriteFile(AsHandle(m_handle), in + total, give, &put, nullptr)) {
            throw FileError::FromWindowsError(m_path, ::GetLastError());
        }
        if (put == 0) {
            throw FileError::FromWindowsError(m_path, ERROR_DISK_FULL);
        }
        total += put;
    }
}

std::size_t File::CopyFrom(File&, std::size_t) {
    // Windows copies whole files only (CopyFileEx): every piece is a part of
    // its source, so the bytes pass through the program's buffer.
    return 0;
}

std::uint64_t File::GetLength() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(m_handle), &size)) {
        if (!IsDiskFile(AsHandle(m_handle))) {
            return 0; // a pipe or a console: no length, as fstat gives 0
        }
        throw FileError::FromWindowsError(m_path, ::GetLastError());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void File::SeekToBegin() {
    SeekTo(0);
}

void File::SeekTo(std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(AsHandle(m_handle), to, nullptr, FILE_BEGIN)) {
        throw FileError::FromWindowsError(m_path, ::GetLastError());
    }
}

void File::TruncateTo(std::uint64_t length) {
    SeekTo(length);
    if (!::SetEndOfFile(AsHandle(m_handle))) {
        throw FileError::FromWindowsError(m_path, ::GetLastError());
    }
}

void File::Sync() {
    // A pipe's flush would wait until its reader has read everything.
    if (!IsDiskFile(AsHandle(m_handle))) {
        return;
    }
    file_layer_seams::NoteFlush(m_temporaryPath.empty() ? m_path : m_temporaryPath);
    if (!::FlushFileBuffers(AsHandle(m_handle))) {
        throw FileError::FromWindowsError(m_path, ::GetLastError());
    }
}

void File::StartWriteBack() {
    if (m_handle == kClosed || !m_ownsHandle) {
        return;
    }
    if (g_writeBackRequests != nullptr) {
        g_writeBackRequests->push_back(m_path);
    }
    // Windows has no call that starts the writing of a handle without waiting
    // for it (FlushFileBuffers waits); its lazy writer starts soon on its own.
}

bool File::IsSameFileAs(const File& other) const {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return m_handle != kClosed && other.m_handle != kClosed &&
           ::GetFileInformationByHandle(AsHandle(m_handle), &a) &&
           ::GetFileInformationByHandle(AsHandle(other.m_handle), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void File::Close() {
    m_hasAhead = false;
    if (m_handle != kClosed) {
        HANDLE handle = AsHandle(m_handle);
        m_handle = kClosed;
        if (m_ownsHandle && !CloseFileHandle(handle, m_temporarySlot)) {
            const DWORD error = ::GetLastError();
            RemoveTemporary();
            throw FileError::FromWindowsError(m_path, error);
        }
    }
    RemoveTemporary(); // a created file that was not committed is not complete
}

} // namespace platform
