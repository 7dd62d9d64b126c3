/*
 * Multiplies, divides and raises 16-bit field elements through log and exp tables, and adds
 * multiples of whole byte ranges to a destination. The tables are built once, on first use, and
 * then only read. Range work either shuffles 32 bytes at a time, where the processor can, or runs
 * the portable loop, which also finishes the tail the shuffles leave. Both rest on multiplication
 * spreading over XOR: a word's product is the XOR of the products of its bytes or nibbles.
 */
#include "engine/recovery/GaloisField16.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_GF_HAVE_SSSE3 1
#endif

namespace recovery {
namespace {

struct Tables {
    // exp is doubled so that log a + log b needs no reduction.
    std::array<std::uint16_t, 2 * GaloisField16::kOrder> exp{};
    // log[0] is never set and stays 0, the same as log[1], so a factor of 0 has to be dealt with
    // before a lookup.
    std::array<std::uint32_t, 65536> log{};

    // Walks the powers of 2 by doubling and folds bit 16 back with the generator: 0x8000 doubles
    // to 0x10000, which becomes 0x100B, so log[0x100B] is 16.
    Tables() {
        std::uint32_t value = 1;
        for (std::uint32_t i = 0; i < GaloisField16::kOrder; ++i) {
            exp[i] = static_cast<std::uint16_t>(value);
            exp[i + GaloisField16::kOrder] = static_cast<std::uint16_t>(value);
            log[value] = i;
            value <<= 1;
            if (value & 0x10000)
                value ^= GaloisField16::kGenerator;
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

#ifdef VESK_GF_HAVE_SSSE3
// Asked at run time, since the shuffle function is compiled for SSSE3 whatever the rest of the
// build targets, and a processor without it would fault on the instructions.
bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Each word is split into four nibbles; a 16-entry table per nibble and per
// product byte gives the product as the XOR of four shuffles for each byte.
__attribute__((target("ssse3"))) void MultiplyAddSsse3(const GaloisField16::Products& products,
                                                       const std::uint8_t* source,
                                                       std::uint8_t* destination,
                                                       std::size_t bytes) {
    const auto& low = products.low;
    const auto& high = products.high;
    __m128i tl[4], th[4];
    // These are aligned loads and depend on the alignas(16) of the Products arrays.
    for (int n = 0; n < 4; ++n) {
        tl[n] = _mm_load_si128(reinterpret_cast<const __m128i*>(low[n]));
        th[n] = _mm_load_si128(reinterpret_cast<const __m128i*>(high[n]));
    }
    // Packing saturates at 255, so the high bytes must be masked off first; for hi the shift by 8
    // clears them.
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i nibbleMask = _mm_set1_epi8(0x0f);
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16));
        // Low bytes of the 16 words in one register, high bytes in another.
        const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes));
        const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        const __m128i n0 = _mm_and_si128(lo, nibbleMask);
        // SSE has no shift of single bytes: the 16-bit shift drags in bits of the neighbouring
        // byte, and the mask removes them.
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), nibbleMask);
        const __m128i n2 = _mm_and_si128(hi, nibbleMask);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), nibbleMask);
        __m128i pl = _mm_xor_si128(_mm_shuffle_epi8(tl[0], n0), _mm_shuffle_epi8(tl[1], n1));
        pl = _mm_xor_si128(pl,
                           _mm_xor_si128(_mm_shuffle_epi8(tl[2], n2), _mm_shuffle_epi8(tl[3], n3)));
        __m128i ph = _mm_xor_si128(_mm_shuffle_epi8(th[0], n0), _mm_shuffle_epi8(th[1], n1));
        ph = _mm_xor_si128(ph,
                           _mm_xor_si128(_mm_shuffle_epi8(th[2], n2), _mm_shuffle_epi8(th[3], n3)));
        // Interleaving the low and high product bytes restores little-endian words, first the
        // eight from a, then the eight from b.
        __m128i* out = reinterpret_cast<__m128i*>(destination + i);
        _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(pl, ph)));
        _mm_storeu_si128(out + 1,
                         _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(pl, ph)));
    }
    // Of 100 bytes the loop takes 96 and the last 4 go here.
    if (i < bytes)
        GaloisField16::MultiplyAddPortable(products.factor, source + i, destination + i, bytes - i);
}
#endif

} // namespace

std::uint16_t GaloisField16::Multiply(std::uint16_t a, std::uint16_t b) {
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = TheTables();
    // The largest index is 65534 + 65534 = 131068, inside the doubled table.
    return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t GaloisField16::Divide(std::uint16_t a, std::uint16_t b) {
    if (a == 0)
        return 0;
    const Tables& t = TheTables();
    // Adding kOrder before subtracting keeps the unsigned index from wrapping: it runs from 1 to
    // 131069, the table's last entry.
    return t.exp[t.log[a] + kOrder - t.log[b]];
}

std::uint16_t GaloisField16::Inverse(std::uint16_t a) {
    return Divide(1, a);
}

std::uint16_t GaloisField16::Power(std::uint16_t a, std::uint32_t exponent) {
    // Tested before a, so 0 to the power 0 gives 1.
    if (exponent == 0)
        return 1;
    if (a == 0)
        return 0;
    // The product of log and exponent can overflow 32 bits, hence the 64-bit step. Power(4, 40000)
    // has log 2 and reads exp[80000 % 65535], which is exp[14465].
    const Tables& t = TheTables();
    return t.exp[static_cast<std::uint32_t>((static_cast<std::uint64_t>(t.log[a]) * exponent) %
                                            kOrder)];
}

std::uint16_t GaloisField16::Exp(std::uint32_t exponent) {
    return TheTables().exp[exponent % kOrder];
}

std::uint32_t GaloisField16::Log(std::uint16_t a) {
    return TheTables().log[a];
}

void GaloisField16::MultiplyAddPortable(std::uint16_t factor, const std::uint8_t* source,
                                        std::uint8_t* destination, std::size_t bytes) {
    if (factor == 0)
        return;
    // One table for each byte of a word: 512 multiplications up front, then two lookups a word.
    std::array<std::uint16_t, 256> low{};
    std::array<std::uint16_t, 256> high{};
    for (unsigned v = 0; v < 256; ++v) {
        low[v] = Multiply(factor, static_cast<std::uint16_t>(v));
        high[v] = Multiply(factor, static_cast<std::uint16_t>(v << 8));
    }
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint16_t product = low[source[i]] ^ high[source[i + 1]];
        destination[i] ^= static_cast<std::uint8_t>(product & 0xff);
        destination[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

GaloisField16::Products GaloisField16::ProductsOf(std::uint16_t factor) {
    Products products;
    products.factor = factor;
    for (int nibble = 0; nibble < 4; ++nibble) {
        for (int v = 0; v < 16; ++v) {
            // For factor 2, nibble 3 and v 8 the word is 0x8000 and the product 0x100B, so low
            // gets 0x0B and high 0x10.
            const std::uint16_t product =
                Multiply(factor, static_cast<std::uint16_t>(v << (4 * nibble)));
            products.low[nibble][v] = static_cast<std::uint8_t>(product & 0xff);
            products.high[nibble][v] = static_cast<std::uint8_t>(product >> 8);
        }
    }
    return products;
}

void GaloisField16::MultiplyAdd(std::uint16_t factor, const std::uint8_t* source,
                                std::uint8_t* destination, std::size_t bytes) {
    if (factor == 0)
        return;
#ifdef VESK_GF_HAVE_SSSE3
    if (HasSsse3()) {
        MultiplyAddSsse3(ProductsOf(factor), source, destination, bytes);
        return;
    }
#endif
    MultiplyAddPortable(factor, source, destination, bytes);
}

void GaloisField16::MultiplyAdd(const Products& products, const std::uint8_t* source,
                                std::uint8_t* destination, std::size_t bytes) {
    if (products.factor == 0)
        return;
#ifdef VESK_GF_HAVE_SSSE3
    if (HasSsse3()) {
        MultiplyAddSsse3(products, source, destination, bytes);
        return;
    }
#endif
    MultiplyAddPortable(products.factor, source, destination, bytes);
}

} // namespace recovery
