#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// The CRC-32 of zlib (and of PAR 2.0's slice checksums): Crc32(0, data, n)
// for the first part, then Crc32(crc, next, m) for each part after. From
// zlib where the build has it; a table-driven one of the same polynomial
// where it does not (a Windows build without zlib's development files).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);
// The table-driven one, on every build, so that it can be checked against zlib.
std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t n);

} // namespace recovery
