/*
 * Checks 16-bit Galois field arithmetic and the recovery slices built from it against a slow
 * multiplication that works bit by bit and uses none of the tested code. The tests build on each
 * other: single products first, then inverses, logarithms and powers, then the bulk
 * multiply-and-add, and last the encoder, whose expected sums use the powers and input constants
 * tested before. A failure in an early test therefore often explains the later ones. Random data
 * comes from fixed seeds, so a failing run can be repeated.
 */
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/Par2Encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

using recovery::GaloisField16;
using recovery::Par2Encoder;

namespace {

// Multiplication the long way: shift and add, reducing by 0x1100B.
std::uint16_t SlowMultiply(std::uint16_t a, std::uint16_t b) {
    // Takes a times each set bit of b and adds by XOR. For 2 * 0x8000 only bit 15 is set: by then
    // 2 has been shifted 15 times to 0x10000 and reduced to 0x100B, which is the product.
    std::uint32_t product = 0;
    std::uint32_t shifted = a;
    for (int bit = 0; bit < 16; ++bit) {
        if (b & (1u << bit))
            product ^= shifted;
        shifted <<= 1;
        // Reducing after each shift keeps the value within 16 bits, so the final cast drops
        // nothing. The variable has 32 bits so that the bit shifted out can be seen.
        if (shifted & 0x10000)
            shifted ^= 0x1100B;
    }
    return static_cast<std::uint16_t>(product);
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(n);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

} // namespace

TEST(Par2GaloisFieldTest, ProductsMatchTheGeneratorPolynomial) {
    struct Case {
        std::uint16_t a, b, product;
    };
    // x * x^15 = x^16 = x^12 + x^3 + x + 1; (x+1)^2 = x^2 + 1.
    const Case cases[] = {{2, 0x8000, 0x100B}, {0x100, 0x100, 0x100B},
                          {3, 3, 5},           {0, 0x1234, 0},
                          {1, 0xBEEF, 0xBEEF}, {0x8000, 0x8000, SlowMultiply(0x8000, 0x8000)}};
    for (const Case& c : cases) {
        EXPECT_EQ(GaloisField16::Multiply(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(GaloisField16::Multiply(c.b, c.a), c.product) << c.b << " * " << c.a;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const auto a = static_cast<std::uint16_t>(random());
        const auto b = static_cast<std::uint16_t>(random());
        ASSERT_EQ(GaloisField16::Multiply(a, b), SlowMultiply(a, b)) << a << " * " << b;
    }
}

TEST(Par2GaloisFieldTest, EveryNonZeroElementHasItsInverse) {
    // The counter is wider than the element, since a 16-bit one would wrap after 0xFFFF and the
    // loop would not end. Zero is left out because it has neither an inverse nor a logarithm.
    for (std::uint32_t a = 1; a <= 0xFFFF; ++a) {
        const auto value = static_cast<std::uint16_t>(a);
        ASSERT_EQ(GaloisField16::Multiply(value, GaloisField16::Inverse(value)), 1) << a;
        ASSERT_EQ(GaloisField16::Exp(GaloisField16::Log(value)), value) << a;
    }
    // The first product of the table above taken backwards: 2 * 0x8000 = 0x100B.
    EXPECT_EQ(GaloisField16::Divide(0x100B, 2), 0x8000);
}

// The order of an element divides 65535 = 3 * 5 * 17 * 257. If no power 65535 / p is 1 for these
// four primes, the order is the full 65535.
TEST(Par2GaloisFieldTest, TwoGeneratesTheWholeGroup) {
    EXPECT_EQ(GaloisField16::Power(2, 65535), 1);
    for (std::uint32_t factor : {3u, 5u, 17u, 257u})
        EXPECT_NE(GaloisField16::Power(2, 65535 / factor), 1) << "order divides 65535/" << factor;
    EXPECT_EQ(GaloisField16::Power(3, 0), 1);
    EXPECT_EQ(GaloisField16::Power(0, 5), 0);
    EXPECT_EQ(GaloisField16::Power(0x1234, 3), SlowMultiply(0x1234, SlowMultiply(0x1234, 0x1234)));
}

TEST(Par2GaloisFieldTest, InputConstantsSkipMultiplesOfThe65535Factors) {
    // Exponents 1, 2, 4, 7, 8, 11, 13, 14, 16, 19: 3, 5, 6, 9, 10, 12, 15, 17, 18 skipped.
    const std::uint16_t expected[] = {2,    4,    16,    128,    256,
                                      2048, 8192, 16384, 0x100B, SlowMultiply(0x100B, 8)};
    // Index 4 is 2^8 = 256, as the exponents 3, 5 and 6 are passed over. 0x100B is 2^16, and three
    // more doublings give the entry for exponent 19.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Par2Encoder::InputConstant(i), expected[i]) << i;
    // The last of 32768 constants is still one that generates the group.
    const std::uint16_t last = Par2Encoder::InputConstant(32767);
    // Below 65535 there are 2 * 4 * 16 * 256 = 32768 exponents without a common factor, so index
    // 32767 uses up the last one.
    for (std::uint32_t factor : {3u, 5u, 17u, 257u})
        EXPECT_NE(GaloisField16::Power(last, 65535 / factor), 1);
}

TEST(Par2GaloisFieldTest, MultiplyAddAgreesWithWordByWordProducts) {
    // Lengths around the 32-byte vector step, and an unaligned start.
    for (std::size_t length : {0u, 2u, 30u, 32u, 34u, 62u, 64u, 1000u, 4098u}) {
        for (std::uint16_t factor : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2},
                                     std::uint16_t{0x8001}, std::uint16_t{0xFFFF}}) {
            // One byte more than the length, because the data starts at offset 1 to be unaligned.
            const std::vector<std::uint8_t> source =
                RandomBytes(length + 1, static_cast<unsigned>(length));
            // The target starts with random bytes, so a version that overwrites instead of adding
            // is found out.
            std::vector<std::uint8_t> fast = RandomBytes(length + 1, 99);
            std::vector<std::uint8_t> portable = fast;
            std::vector<std::uint8_t> expected = fast;
            // Words are little-endian, low byte first. Writing the bound as i + 1 < length also
            // holds for length 0, where length - 1 would wrap round.
            for (std::size_t i = 0; i + 1 < length; i += 2) {
                const auto word = static_cast<std::uint16_t>(source[1 + i] | (source[2 + i] << 8));
                const std::uint16_t product = SlowMultiply(factor, word);
                expected[1 + i] ^= static_cast<std::uint8_t>(product & 0xff);
                expected[2 + i] ^= static_cast<std::uint8_t>(product >> 8);
            }
            GaloisField16::MultiplyAdd(factor, source.data() + 1, fast.data() + 1, length);
            GaloisField16::MultiplyAddPortable(factor, source.data() + 1, portable.data() + 1,
                                               length);
            // The whole vectors are compared, so byte 0, which lies before the range, must be
            // unchanged too.
            EXPECT_EQ(fast, expected) << "length " << length << ", factor " << factor;
            EXPECT_EQ(portable, expected) << "length " << length << ", factor " << factor;
        }
    }
}

TEST(Par2GaloisFieldTest, EncoderGivesTheSumOfConstantPowersTimesSlices) {
    const std::size_t inputs = 5, length = 200000;
    std::vector<std::vector<std::uint8_t>> slices;
    std::vector<const std::uint8_t*> pointers;
    for (std::size_t i = 0; i < inputs; ++i)
        slices.push_back(RandomBytes(length, static_cast<unsigned>(i)));
    for (const auto& slice : slices)
        pointers.push_back(slice.data());
    pointers[3] = nullptr; // an input that has ended counts as zeros
    // Filled with a pattern so that Encode must set the outputs itself and not add to what they
    // hold.
    std::vector<std::vector<std::uint8_t>> recovery(3, std::vector<std::uint8_t>(length, 0xAA));
    std::vector<std::uint8_t*> outputs = {recovery[0].data(), recovery[1].data(),
                                          recovery[2].data()};
    Par2Encoder(inputs, 3, 4).Encode(pointers.data(), length, outputs.data());
    for (std::size_t r = 0; r < 3; ++r) {
        // Looks at one word in 997, which keeps the slow products few. The step is even, so w
        // stays at the start of a word.
        for (std::size_t w = 0; w < length; w += 2 * 997) {
            std::uint16_t sum = 0;
            for (std::size_t i = 0; i < inputs; ++i) {
                if (i == 3)
                    continue;
                const auto word =
                    static_cast<std::uint16_t>(slices[i][w] | (slices[i][w + 1] << 8));
                // Slice r uses each constant to the power r: slice 0 is the plain XOR of the
                // inputs, slice 1 uses the constants themselves and slice 2 their squares.
                sum ^= SlowMultiply(GaloisField16::Power(Par2Encoder::InputConstant(i),
                                                         static_cast<std::uint32_t>(r)),
                                    word);
            }
            ASSERT_EQ(recovery[r][w] | (recovery[r][w + 1] << 8), sum)
                << "recovery " << r << ", byte " << w;
        }
    }
}

TEST(Par2GaloisFieldTest, MoreThanThreeRecoverySlicesAreRefusedWithTheReason) {
    try {
        Par2Encoder(10, 4, 1);
        FAIL() << "four recovery slices were accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(),
                     "4 recovery slices asked for, at most 3 are made: with more, PAR 2.0's "
                     "matrix is not always invertible and some losses could not be rebuilt");
    }
    // The limits on both sides: at least one recovery slice, and at most 32768 inputs, as there is
    // no constant for one more.
    EXPECT_THROW(Par2Encoder(10, 0, 1), std::invalid_argument);
    EXPECT_THROW(Par2Encoder(32769, 1, 1), std::invalid_argument);
    EXPECT_NO_THROW(Par2Encoder(32768, 3, 1));
}
