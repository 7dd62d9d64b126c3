#include "engine/recovery/Crc32.h"
#include "engine/recovery/Md5.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace recovery;

namespace {

std::string Hex(const Md5::Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace

// The system's MD5 (libcrypto, or CNG on Windows) as PAR 2.0 uses it: in
// parts, again after Finish, and with the zeros that pad a slice.
TEST(Par2ChecksumTest, Md5InPartsAndWithPadding) {
    EXPECT_EQ(Hex(Md5::Of("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(Md5::Of("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    Md5 md5;
    md5.Add(fox.data(), 10);
    md5.Add(fox.data() + 10, fox.size() - 10);
    const std::string padded = fox + std::string(5000, '\0');
    // The padded digest leaves the object as it was.
    EXPECT_EQ(md5.DigestWithZeros(5000), Md5::Of(padded.data(), padded.size()));
    EXPECT_EQ(Hex(md5.Finish()), "9e107d9d372bb6826bd81d3542a419d6");
    md5.Add("abc", 3);
    EXPECT_EQ(Hex(md5.Finish()), "900150983cd24fb0d6963f7d28e17f72");
    md5.AddZeros(5000);
    EXPECT_EQ(md5.Finish(), Md5::Of(padded.data() + fox.size(), 5000));
}

// The CRC-32 of the slice checksums: the check value of its polynomial, in
// parts of every length, the table-driven one giving what zlib gives.
TEST(Par2ChecksumTest, Crc32OfZlibInParts) {
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Portable(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    const std::string bytes = testing_support::PatternBytes(100000, 7);
    const std::uint32_t whole = Crc32(0, bytes.data(), bytes.size());
    EXPECT_EQ(Crc32Portable(0, bytes.data(), bytes.size()), whole);
    std::mt19937 random(25);
    for (int round = 0; round < 50; ++round) {
        std::uint32_t crc = 0;
        std::uint32_t portable = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(random() % 300, bytes.size() - at);
            crc = Crc32(crc, bytes.data() + at, n);
            portable = Crc32Portable(portable, bytes.data() + at, n);
            at += n;
        }
        EXPECT_EQ(crc, whole);
        EXPECT_EQ(portable, whole);
    }
}
