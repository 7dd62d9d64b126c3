#include "platform/Path.h"

#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <array>
#include <cctype>
#include <climits>
#include <string_view>

#include <windows.h>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the separator after position from lies, or the path's length.
std::string::size_type SeparatorFrom(const std::string& path, std::string::size_type from) {
    while (from < path.size() && !IsSeparator(path[from])) {
        ++from;
    }
    return from;
}

// Which file an existing path names, links followed: the volume's serial
// number and the file's index on it. Folders open too.
struct FileId {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};

bool IdOf(const std::string& path, FileId& id) {
    HANDLE handle = ::CreateFileW(WidenPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The device a name stands for whatever folder it is in and whatever its
// extension ("AUX" for "aux.tar", "COM1" for "Com1 .txt"), or "".
std::string DeviceNameIn(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back(); // Windows drops the blanks before the extension
    }
    const std::string upper = Upper(base);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : kDevices) {
        if (upper == device) {
            return upper;
        }
    }
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows takes
    // as digits there (U+00B9, U+00B2, U+00B3 in UTF-8).
    if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
        const std::string digit = upper.substr(3);
        if ((digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
            digit == "\xC2\xB2" || digit == "\xC2\xB3") {
            return upper;
        }
    }
    return {};
}

} // namespace

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string::size_type RootLength(const std::string& path) {
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\ (and so \\?\A:\ and \\.\A:\ too): the server, the share.
        const auto server = SeparatorFrom(path, 2);
        if (server == path.size()) {
            return server;
        }
        const auto share = SeparatorFrom(path, server + 1);
        return share == path.size() ? share : share + 1;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

std::string::size_type LastSeparator(const std::string& path) {
    const auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos && RootLength(path) == 2) {
        return 1; // A:photos.vsk
    }
    return sep;
}

std::string FileNameOf(const std::string& path) {
    auto sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderOf(const std::string& path) {
    const auto sep = LastSeparator(path);
    if (sep == std::string::npos) {
        return ".";
    }
    const auto root = RootLength(path);
    return sep < root ? path.substr(0, root) : path.substr(0, sep);
}

std::string FolderPartOf(const std::string& path) {
    const auto sep = LastSeparator(path);
    if (sep == std::string::npos) {
        return ".";
    }
    const auto root = RootLength(path);
    if (sep >= root) {
        return path.substr(0, sep);
    }
    return root == 1 ? std::string() : path.substr(0, root);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return kPathSeparator + name;
    }
    if (IsSeparator(dir.back()) || (dir.size() == 2 && RootLength(dir) == 2)) {
        return dir + name;
    }
    return dir + kPathSeparator + name;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    FileId idA;
    FileId idB;
    return IdOf(a, idA) && IdOf(b, idB) && idA.volume == idB.volume &&
           idA.indexHigh == idB.indexHigh && idA.indexLow == idB.indexLow;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    const std::wstring wideA = Widen(a);
    const std::wstring wideB = Widen(b);
    if (wideA.size() > INT_MAX || wideB.size() > INT_MAX || wideA.empty() || wideB.empty()) {
        return false;
    }
    // As the file system compares names: letter by letter, each in upper case.
    return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

EntryKind KindOfEntry(const std::string& path, std::string* what) {
    auto other = [what](const char* kind) {
        if (what != nullptr) {
            *what = kind;
        }
        return EntryKind::Other;
    };
    if (!DeviceNameIn(FileNameOf(path)).empty()) {
        return other("a device");
    }
    const DWORD attributes = ::GetFileAttributesW(WidenPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (IsMissingError(error)) {
            return EntryKind::Missing;
        }
        // Not known to be missing (no disk in the drive, no access, a name too
        // long): never taken for a free name.
        if (what != nullptr) {
            *what = "a name that cannot be looked at: " + SystemMessage(error);
        }
        return EntryKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return other("a folder"); // a link to a folder too: no file can replace it
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return EntryKind::SymbolicLink;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return other("a device");
    }
    return EntryKind::RegularFile;
}

bool SyncFileAndDirectory(const std::string& path) {
    HANDLE handle = ::CreateFileW(WidenPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = ::FlushFileBuffers(handle) != 0;
    ::CloseHandle(handle);
    return flushed && SyncFolder(FolderOf(path));
}

bool SyncFolder(const std::string& folder) {
    // Folder entries are written through; there is nothing to flush, but the
    // folder has to be there.
    const DWORD attributes = ::GetFileAttributesW(WidenPath(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string WhyNameCannotBeCreated(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    const std::string device = DeviceNameIn(name);
    if (!device.empty()) {
        return "is the name of a device on Windows (" + device + "), whatever its extension";
    }
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20) {
            return "holds a control character, which Windows does not take in a file name";
        }
        if (c == ':') {
            return "holds ':', with which Windows would write a hidden stream inside another "
                   "file";
        }
        if (c == '\\' || c == '/') {
            return std::string("holds '") + c + "', which Windows takes for a folder separator";
        }
        if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
            return std::string("holds '") + c + "', which Windows does not take in a file name";
        }
    }
    if (name.back() == '.') {
        return "ends in a full stop, which Windows would take off the name";
    }
    if (name.back() == ' ') {
        return "ends in a blank, which Windows would take off the name";
    }
    return {};
}

std::string FileNameFromStoredName(const std::string& stored) {
    if (stored.empty() || stored.size() > static_cast<std::size_t>(INT_MAX)) {
        return stored;
    }
    const int bytes = static_cast<int>(stored.size());
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, stored.data(), bytes, nullptr, 0) >
        0) {
        return stored;
    }
    // Made by a system whose names were in its ANSI code page, as this one's are.
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, stored.data(), bytes, nullptr, 0);
    if (chars <= 0) {
        return stored;
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, stored.data(), bytes, wide.data(), chars);
    return Narrow(wide);
}

} // namespace platform
