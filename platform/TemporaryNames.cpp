// The part of TemporaryFiles that asks nothing of the system, the same on
// every system: what a temporary's name looks like.
#include "platform/TemporaryFiles.h"

#include <cstddef>
#include <string>

namespace platform {

bool TemporaryFiles::IsTemporaryName(const std::string& name) {
    static constexpr char kMark[] = ".vesk-partial-";
    constexpr std::size_t kMarkLength = sizeof kMark - 1;
    constexpr std::size_t kRandom = 6;
    if (name.size() < 1 + kMarkLength + kRandom || name[0] != '.') {
        return false;
    }
    const std::size_t at = name.size() - kRandom - kMarkLength;
    if (name.compare(at, kMarkLength, kMark) != 0) {
        return false;
    }
    for (std::size_t i = name.size() - kRandom; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

} // namespace platform
