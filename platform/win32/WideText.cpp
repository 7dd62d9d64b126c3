#include "platform/win32/WideText.h"

#include "platform/win32/FileLayerSeams.h"

#include <climits>

#include <windows.h>

namespace platform {

namespace {

std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int bytes = static_cast<int>(utf8.size());
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    if (chars <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), chars);
    return wide;
}

// The test seam's Windows without long paths: a path whose full spelling
// takes MAX_PATH characters or more.
bool TooLongForThePlainForm(const std::wstring& path) {
    if (!file_layer_seams::RefusesLongPlainPaths() ||
        path.find_first_of(L"\\/") == std::wstring::npos || path.compare(0, 4, L"\\\\?\\") == 0) {
        return false;
    }
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    return needed > MAX_PATH; // the count takes the closing NUL in
}

} // namespace

std::wstring Widen(const std::string& utf8) {
    std::wstring wide = WideOf(utf8);
    return TooLongForThePlainForm(wide) ? std::wstring() : wide;
}

std::string Narrow(const std::wstring& utf16) {
    if (utf16.empty() || utf16.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int chars = static_cast<int>(utf16.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), chars, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), chars, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::wstring WidenPath(const std::string& utf8) {
    std::wstring path = WideOf(utf8);
    if (path.empty() || path.compare(0, 4, L"\\\\?\\") == 0 ||
        path.compare(0, 4, L"\\\\.\\") == 0) {
        return path; // already a form the system takes as it is
    }
    // The length that counts is the full path's: a short name in a deep
    // current folder is as long as the folder and the name.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD chars =
        needed == 0 ? 0 : ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // Room for the 8.3 name a folder's entry may take, as CreateDirectoryW counts.
    if (chars == 0 || chars >= needed || chars < MAX_PATH - 12) {
        return TooLongForThePlainForm(path) ? std::wstring() : path;
    }
    full.resize(chars);
    if (full.compare(0, 4, L"\\\\?\\") == 0) {
        return full; // in a current folder given so
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2); // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

} // namespace platform
