#pragma once

#include <cstdint>

namespace engine {

// a / b, plus one when there is a remainder.
constexpr std::uint64_t DivideRoundingUp(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace engine
