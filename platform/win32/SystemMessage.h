#pragma once

#include <string>

namespace platform {

// What Windows says for an error code (GetLastError()), in UTF-8, in the
// words of the system's language, without the closing full stop and line
// break, so that it reads like strerror's text inside a sentence.
std::string SystemMessage(unsigned long code);

} // namespace platform
