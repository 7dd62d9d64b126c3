/*
 * Computes a running CRC-32 over data given in parts, through zlib where the build has it and
 * otherwise by table lookup, eight bytes a step.
 */
#include "engine/recovery/Crc32.h"

#include <array>

#if VESK_HAVE_ZLIB
#include <zlib.h>

#include <algorithm>
#include <climits>
#endif

namespace recovery {

#if VESK_HAVE_ZLIB

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n) {
    // zlib takes a length of type uInt (32 bits).
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    // With n of 0 zlib is not called and crc comes back unchanged. 5 GiB take three calls: two of
    // 2147483647 bytes and one of 1073741826.
    while (n != 0) {
        const std::size_t part = std::min<std::size_t>(n, UINT_MAX / 2);
        value = crc32(value, bytes, static_cast<uInt>(part));
        bytes += part;
        n -= part;
    }
    return static_cast<std::uint32_t>(value);
}

#else

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n) {
    return Crc32Portable(crc, data, n);
}

#endif

namespace {

// Eight tables of the reflected polynomial 0xEDB88320: eight bytes a step.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    // tables[t][i] is the effect of byte i with t zero bytes after it, so each table is built from
    // the one before.
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t t = 1; t < 8; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

} // namespace

std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t n) {
    static const Tables tables = MakeTables();
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Undoes the inversion made on return, so that the result for one part can be passed in for
    // the next.
    std::uint32_t c = ~crc;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                       std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        // The first of the eight bytes has seven after it and uses table 7; the last uses table 0.
        c = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
            tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
            tables[0][p[7]];
    }
    for (; n != 0; --n, ++p)
        c = tables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace recovery
