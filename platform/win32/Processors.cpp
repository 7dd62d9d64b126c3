/*
 * Counts the processors this process may run on: an affinity mask of 0x0F gives 4, even on a
 * machine with 16.
 */
#include "platform/Processors.h"

#include <windows.h>

#include <bitset>

namespace platform {

std::size_t UsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

} // namespace platform
