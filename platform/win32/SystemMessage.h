#pragma once

#include <string>

namespace platform {

// What Windows says for an error code (GetLastError()), in UTF-8, in the
// words of the system's language, without the closing full stop and line
// break, so that it reads like strerror's text inside a sentence.
// A sharing or lock violation (another program holds the file open without
// sharing it, or has locked a part of it) says so, and what to do.
std::string SystemMessage(unsigned long code);

// Whether an error code says that a name is not there (no such file, folder,
// drive or share, or a name no file can have). Any other failure, such as no
// access or no disk in the drive, says nothing about whether it is there.
bool IsMissingError(unsigned long code);

} // namespace platform
