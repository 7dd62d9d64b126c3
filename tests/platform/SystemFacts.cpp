/*
 * Gives the tests the operating system's own words for common file failures, makes sparse files,
 * and points standard output at a file while an object lives. Each job is written twice, once on
 * Win32 calls and once on POSIX calls, and the build picks one set. The functions report failure
 * in what they return, while the redirection shows it by leaving its saved descriptor negative.
 * That saved descriptor is the only state kept between calls: the constructor fills it and the
 * destructor puts it back.
 */
#include "tests/platform/SystemFacts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <winioctl.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

namespace {

#ifdef _WIN32
// The buffer starts with one wide character per UTF-8 byte, which is enough: two bytes of "é"
// become one unit, and a four-byte character becomes two. Empty or failed conversion gives an
// empty string.
std::wstring Widen(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                            wide.data(), static_cast<int>(wide.size()));
    wide.resize(chars > 0 ? static_cast<std::size_t>(chars) : 0);
    return wide;
}

// FormatMessage's text, as it reads inside a sentence: no full stop, no line break.
std::string WindowsWords(DWORD code) {
    wchar_t text[512] = {};
    // No arguments are passed for the message's placeholders, so FORMAT_MESSAGE_IGNORE_INSERTS
    // must keep them as plain text. A code without a message gives 0 characters and so "".
    DWORD chars = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, 512, nullptr);
    while (chars > 0 && (text[chars - 1] == L'\r' || text[chars - 1] == L'\n' ||
                         text[chars - 1] == L' ' || text[chars - 1] == L'.')) {
        --chars;
    }
    // 511 wide characters take at most three bytes each in UTF-8, so 2048 bytes hold them.
    char utf8[2048] = {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(chars), utf8,
                                            sizeof utf8, nullptr, nullptr);
    return std::string(utf8, bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
}
#endif

} // namespace

#ifdef _WIN32

std::string MissingFileReason() {
    return WindowsWords(ERROR_FILE_NOT_FOUND);
}

// Windows has a separate code for a missing folder, so these words differ from
// MissingFileReason's; on POSIX both are ENOENT.
std::string MissingFolderReason() {
    return WindowsWords(ERROR_PATH_NOT_FOUND);
}

std::string FolderOpenedReason() {
    // Fixed text, not the system's: it has to change together with the words the file layer uses.
    return "Not a regular file (a folder)";
}

// length must be at least tail.size(), since the tail's offset is their unsigned difference.
std::string MakeSparseFile(const std::string& path, std::uint64_t length, const std::string& tail) {
    HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "cannot create " + path + ": " + WindowsWords(::GetLastError());
    }
    DWORD returned = 0;
    std::string whyNot;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length - tail.size());
    DWORD written = 0;
    // The sparse mark comes before the file grows, so that the skipped range takes no clusters.
    // The file then ends where the tail begins, and writing the tail brings it to full length: 100
    // bytes with a tail of 4 end at 96 first.
    if (!::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        whyNot = "this file system makes no sparse files (FSCTL_SET_SPARSE: " +
                 WindowsWords(::GetLastError()) + ")";
    } else if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file) ||
               !::WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written,
                            nullptr) ||
               written != tail.size()) {
        whyNot = "this file system holds no sparse file of " + std::to_string(length) +
                 " bytes: " + WindowsWords(::GetLastError());
    }
    ::CloseHandle(file);
    // The handle is closed by now; it was opened sharing nothing, so the delete would fail
    // earlier.
    if (!whyNot.empty()) {
        ::DeleteFileW(Widen(path).c_str());
    }
    return whyNot;
}

StandardOutputTo::StandardOutputTo(const std::string& path) {
    // Text still in stdio's buffer belongs to the old output, so it goes out before the switch.
    std::fflush(stdout);
    const int file = ::_wopen(Widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                              _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return;
    }
    m_saved = ::_dup(1);
    // The C runtime writes through descriptor 1 and Win32 calls through the standard handle, so
    // both are switched.
    m_savedHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::_dup2(file, 1);
    ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
    ::_close(file);
}

StandardOutputTo::~StandardOutputTo() {
    if (m_saved >= 0) {
        std::fflush(stdout);
        ::_dup2(m_saved, 1);
        ::_close(m_saved);
        ::SetStdHandle(STD_OUTPUT_HANDLE, static_cast<HANDLE>(m_savedHandle));
    }
}

#else

std::string MissingFileReason() {
    return std::strerror(ENOENT);
}

std::string MissingFolderReason() {
    return std::strerror(ENOENT);
}

std::string FolderOpenedReason() {
    return std::strerror(EISDIR);
}

std::string MakeSparseFile(const std::string& path, std::uint64_t length, const std::string& tail) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return "cannot create " + path + ": " + std::strerror(errno);
    }
    std::string whyNot;
    const auto at = static_cast<off_t>(length - tail.size());
    // Growing the file first leaves a hole that reads as zeros; the tail then fills its last
    // bytes. An empty tail writes 0 bytes, which counts as success.
    if (::ftruncate(file, static_cast<off_t>(length)) != 0 ||
        ::pwrite(file, tail.data(), tail.size(), at) != static_cast<ssize_t>(tail.size())) {
        whyNot = "this file system holds no sparse file of " + std::to_string(length) +
                 " bytes: " + std::strerror(errno);
    }
    ::close(file);
    if (!whyNot.empty()) {
        ::unlink(path.c_str());
    }
    return whyNot;
}

StandardOutputTo::StandardOutputTo(const std::string& path) {
    std::fflush(stdout);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // m_saved stays -1, so Redirected() is false and the destructor touches nothing.
    if (file < 0) {
        return;
    }
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
}

StandardOutputTo::~StandardOutputTo() {
    if (m_saved >= 0) {
        // What was printed during the redirection must reach the file before descriptor 1 changes
        // back.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
}

#endif

} // namespace testing_support
