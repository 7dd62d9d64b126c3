#pragma once

#include <string>

namespace platform {

// The program keeps every text in UTF-8; Windows takes names and messages in
// UTF-16. These two are the only crossings. Bytes that are not valid UTF-8
// become U+FFFD, and unpaired UTF-16 halves become U+FFFD on the way back.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// A file name for a system call: Widen's, and for a path too long for the
// plain form (MAX_PATH, 260 characters, and more) the whole path in the
// \\?\ form, which takes up to 32,767 characters.
std::wstring WidenPath(const std::string& utf8);

} // namespace platform
