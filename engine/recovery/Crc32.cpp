#include "engine/recovery/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace recovery {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n) {
    // zlib takes a length of type uInt (32 bits).
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (n != 0) {
        const std::size_t part = std::min<std::size_t>(n, UINT_MAX / 2);
        value = crc32(value, bytes, static_cast<uInt>(part));
        bytes += part;
        n -= part;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace recovery
