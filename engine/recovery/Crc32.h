#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// The CRC-32 of zlib (and of PAR 2.0's slice checksums): Crc32(0, data, n)
// for the first part, then Crc32(crc, next, m) for each part after; lengths
// past zlib's 32 bits are taken in parts.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);

} // namespace recovery
