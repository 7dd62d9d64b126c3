#include "platform/OpenFiles.h"

namespace platform {

std::size_t OpenFileLimit() {
    // Handles of CreateFileW are limited only by the process's handle table
    // (millions); the C runtime's descriptors are not used for files.
    return std::size_t{1} << 16;
}

} // namespace platform
