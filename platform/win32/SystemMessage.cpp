/*
 * Turns Windows error codes into text for the user and tells which of them mean that a path names
 * nothing. The text has no closing full stop, so callers can put it inside a longer sentence.
 */
#include "platform/win32/SystemMessage.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {

std::string SystemMessage(unsigned long code) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return "Another program is using this file; close it there, or wait until it is done, "
               "and try again";
    }
    wchar_t* text = nullptr;
    // Windows allocates the buffer and stores its address in text, hence the cast; LocalFree has
    // to release it.
    const DWORD chars = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = chars > 0 && text != nullptr ? std::wstring(text, chars) : L"";
    ::LocalFree(text);
    // "Access is denied.\r\n" loses its line end here and its full stop below.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    if (!message.empty() && message.back() == L'.') {
        message.pop_back();
    }
    if (message.empty()) {
        return "Windows error " + std::to_string(code);
    }
    return Narrow(message);
}

// KindOfEntry reports Missing for these codes, so adding one makes such paths count as free names.
bool IsMissingError(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
        return true;
    default:
        return false;
    }
}

} // namespace platform
