// The sizes --size and --pieces take, against the bytes they mean.
#include "cli/SizeArgument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Runs two tables of cases through the command line's size functions: typed texts through
// ParseSize, and source lengths with piece counts through SizeForPieceCount. Each row carries its
// expected number and, for a refusal, a fragment of the message. An expected 0 marks the refusal,
// which works because no accepted size is 0. Both tests branch on it: a refused row checks the
// message and returns, an accepted one checks the value.
struct SizeCase {
    const char* typed;
    std::uint64_t bytes;       // 0: refused
    const char* problem = "";  // a part of the refusal
    // Left at 0, it makes the test demand that no preset comes back: "1457664" must stay a plain
    // number although "floppy" gives the same bytes.
    std::uint32_t cluster = 0; // a preset's cluster size
};

class SizeTableTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTableTest, MeansTheseBytes) {
    const SizeCase& c = GetParam();
    std::string problem;
    const auto size = cli::ParseSize(c.typed, problem);
    if (c.bytes == 0) {
        // The text after << is evaluated only when the check fails, so size is dereferenced only
        // when it holds a value.
        EXPECT_FALSE(size) << c.typed << " gave " << size->bytes;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // The refusal must open with the option and the text as typed, such as "--size 4G: ".
        EXPECT_EQ(problem.rfind(std::string("--size ") + c.typed + ": ", 0), 0u) << problem;
        return;
    }
    ASSERT_TRUE(size) << c.typed << ": " << problem;
    EXPECT_EQ(size->bytes, c.bytes) << c.typed;
    if (c.cluster != 0) {
        ASSERT_NE(size->preset, nullptr);
        EXPECT_EQ(size->preset->clusterSize, c.cluster);
    } else {
        EXPECT_EQ(size->preset, nullptr);
    }
}

constexpr char kLargest[] = "more than the largest piece, 4,294,967,295 bytes (fat32)";
constexpr char kUsage[] = "give a number of bytes";

// Fractions are cut, not rounded to nearest: 3.99G is 4,284,229,877.76 bytes and gives 4284229877,
// while 0.0001K is about 0.1 byte, comes to 0 and is refused. The unit decides at the limit: 4GB
// is 4,000,000,000 and fits, 4G is 4,294,967,296 and is one byte over. The long rows of nines
// exceed 64 bits and must be refused as too large, not wrapped to a small number.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeTableTest,
    ::testing::Values(SizeCase{"1", 1}, SizeCase{"1457664", 1457664},
                      // 1024-based, as K and M always were, in either case.
                      SizeCase{"1K", 1024}, SizeCase{"5k", 5120}, SizeCase{"2M", 2097152},
                      SizeCase{"3m", 3145728}, SizeCase{"1G", 1073741824},
                      SizeCase{"3g", 3221225472}, SizeCase{"1KiB", 1024}, SizeCase{"1MiB", 1048576},
                      SizeCase{"1GiB", 1073741824}, SizeCase{"4kib", 4096},
                      // 1000-based.
                      SizeCase{"1KB", 1000}, SizeCase{"1MB", 1000000}, SizeCase{"1GB", 1000000000},
                      SizeCase{"4GB", 4000000000}, SizeCase{"650mb", 650000000},
                      // Decimals, rounded down to whole bytes.
                      SizeCase{"1.5M", 1572864}, SizeCase{"0.5K", 512}, SizeCase{"1.44MB", 1440000},
                      SizeCase{"3.99G", 4284229877}, SizeCase{"1.0009765625K", 1025},
                      SizeCase{"0.001K", 1}, SizeCase{"1.3K", 1331},
                      // The presets and the cluster sizes they bring.
                      SizeCase{"floppy", 1457664, "", 512}, SizeCase{"zip", 100431872, "", 2048},
                      SizeCase{"fat32", 4294967295, "", 32768}, SizeCase{"cd", 734003200, "", 2048},
                      // The largest piece, and just above it.
                      SizeCase{"4294967295", 4294967295}, SizeCase{"4294967296", 0, kLargest},
                      SizeCase{"4G", 0, kLargest}, SizeCase{"4GiB", 0, kLargest},
                      SizeCase{"4194304K", 0, kLargest}, SizeCase{"4096M", 0, kLargest},
                      SizeCase{"4.3GB", 0, kLargest},
                      SizeCase{"12G", 0, "12,884,901,888 bytes is "},
                      SizeCase{"99999999999999999999999", 0, kLargest},
                      SizeCase{"99999999999999999999999G", 0, kLargest},
                      // Nothing at all, or a fraction of a byte.
                      SizeCase{"0", 0, "at least one byte"}, SizeCase{"0K", 0, "at least one byte"},
                      SizeCase{"0.0001K", 0, "at least one byte"},
                      SizeCase{"1.5", 0, "a number of bytes is whole"},
                      // Not sizes.
                      SizeCase{"", 0, kUsage}, SizeCase{"-5", 0, kUsage}, SizeCase{"K", 0, kUsage},
                      SizeCase{"1.M", 0, kUsage}, SizeCase{".5M", 0, kUsage},
                      SizeCase{"1,5M", 0, kUsage}, SizeCase{"1 M", 0, kUsage},
                      SizeCase{"1T", 0, kUsage}, SizeCase{"1KK", 0, kUsage},
                      SizeCase{"1B", 0, kUsage}, SizeCase{"Floppy", 0, kUsage},
                      SizeCase{"1e6", 0, kUsage}, SizeCase{"0x10", 0, kUsage}));

struct CountCase {
    std::uint64_t length;
    std::uint32_t count;
    std::uint32_t size;       // 0: refused
    const char* problem = ""; // a part of the refusal
};

class PieceCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(PieceCountTest, GivesPiecesOfOneLengthAndAShorterLast) {
    const CountCase& c = GetParam();
    std::string problem;
    const auto size = cli::SizeForPieceCount(c.length, c.count, problem);
    if (c.size == 0) {
        EXPECT_FALSE(size) << *size;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        return;
    }
    ASSERT_TRUE(size) << problem;
    EXPECT_EQ(*size, c.size);
    // Exactly count pieces: count - 1 whole ones and a last of 1 to size bytes.
    EXPECT_LT(std::uint64_t{c.count - 1} * *size, c.length);
    // The product is taken in 64 bits because it can pass 32: 3 pieces of 3,333,333,334 make
    // 10,000,000,002. For 1000 bytes in 3 pieces, 2 * 334 = 668 leaves a last piece of 332.
    EXPECT_GE(std::uint64_t{c.count} * *size, c.length);
}

// An accepted size is the length divided by the count, rounded up: 1001 / 4 gives 251 and a last
// piece of 248. Rounding up can use the source too early: 9 / 4 gives 3, and three pieces already
// cover 9 bytes, so that count is refused.
INSTANTIATE_TEST_SUITE_P(
    Counts, PieceCountTest,
    ::testing::Values(CountCase{1000, 1, 1000}, CountCase{1000, 3, 334}, CountCase{1000, 4, 250},
                      CountCase{1001, 4, 251}, CountCase{1, 1, 1}, CountCase{5, 5, 1},
                      CountCase{10'000'000'000, 3, 3'333'333'334},
                      CountCase{10'000'000'000, 2, 0, "more than the largest piece"},
                      CountCase{4, 5, 0, "a source of 4 bytes cannot be cut into 5 pieces"},
                      CountCase{0, 1, 0, "a source of 0 bytes cannot be cut into 1 piece"},
                      // 9 bytes: pieces of 3 make 3, pieces of 2 make 5; none make 4.
                      CountCase{9, 4, 0,
                                "9 bytes cannot be cut into 4 pieces of one length "
                                "with a last one no longer; 3 or 5 can"}));

} // namespace
