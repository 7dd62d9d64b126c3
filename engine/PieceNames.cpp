/*
 * Turns a piece number into padded digits, and a description name into the base its piece names
 * share.
 */
#include "engine/PieceNames.h"

#include "platform/Path.h"

#include <cstdio>

namespace engine {

std::string FormatPieceNumber(std::uint32_t k) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(k));
    return digits;
}

std::string PieceBase(const std::string& descriptionName) {
    std::string base = descriptionName;
    auto sep = platform::LastSeparator(base);
    if (sep != std::string::npos && sep > 0) {
        base.erase(0, sep + 1);
    }
    // Only the last extension goes: photos.tar.vsk gives "photos.tar.".
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base + '.';
}

} // namespace engine
