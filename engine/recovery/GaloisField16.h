#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

// Arithmetic in GF(2^16) as PAR 2.0 uses it: 16-bit words, addition is XOR,
// multiplication modulo the generator x^16 + x^12 + x^3 + x + 1 (0x1100B),
// whose root 2 generates the whole multiplicative group of 65535 elements.
class GaloisField16 {
public:
    static constexpr std::uint32_t kGenerator = 0x1100B;
    static constexpr std::uint32_t kOrder = 65535; // elements other than 0

    static std::uint16_t Multiply(std::uint16_t a, std::uint16_t b);
    // b must not be 0.
    static std::uint16_t Divide(std::uint16_t a, std::uint16_t b);
    // a must not be 0.
    static std::uint16_t Inverse(std::uint16_t a);
    static std::uint16_t Power(std::uint16_t a, std::uint32_t exponent);
    // 2 to the power exponent.
    static std::uint16_t Exp(std::uint32_t exponent);
    // The exponent of 2 giving a (a must not be 0).
    static std::uint32_t Log(std::uint16_t a);

    // The products of one factor, laid out for MultiplyAdd: made once for a
    // factor used over many short ranges (thousands of pieces, a few KiB of
    // each a round), where making them for every call would cost more than
    // the arithmetic.
    struct Products {
        std::uint16_t factor = 0;
        // For each nibble of a word, the low and the high byte of its 16
        // products.
        alignas(16) std::uint8_t low[4][16];
        alignas(16) std::uint8_t high[4][16];
    };
    static Products ProductsOf(std::uint16_t factor);

    // destination ^= factor * source, word by word, over bytes bytes of
    // little-endian 16-bit words (bytes even). Uses the processor's byte
    // shuffles where it has them.
    static void MultiplyAdd(std::uint16_t factor, const std::uint8_t* source,
                            std::uint8_t* destination, std::size_t bytes);
    // The same with the factor's products made beforehand.
    static void MultiplyAdd(const Products& products, const std::uint8_t* source,
                            std::uint8_t* destination, std::size_t bytes);
    // The same with plain split 8-bit tables, on every processor; kept
    // callable so that the faster path can be checked against it.
    static void MultiplyAddPortable(std::uint16_t factor, const std::uint8_t* source,
                                    std::uint8_t* destination, std::size_t bytes);
};

} // namespace recovery
