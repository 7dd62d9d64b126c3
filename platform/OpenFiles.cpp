#include "platform/OpenFiles.h"

#include <sys/resource.h>

namespace platform {

std::size_t OpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) {
        return std::size_t{256};
    }
    if (files.rlim_cur != files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            files = raised;
        }
    }
    // An unlimited figure is one of the system's large ones at least.
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur > (1u << 20)) {
        return std::size_t{1} << 20;
    }
    return static_cast<std::size_t>(files.rlim_cur);
}

} // namespace platform
