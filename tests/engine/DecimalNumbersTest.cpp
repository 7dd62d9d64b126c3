// The three rules for reading a decimal number, side by side.
#include "engine/DecimalNumbers.h"

#include <gtest/gtest.h>

#include <optional>

// Each text goes through all three readers in one row, so a change to one rule shows beside the
// other two. White space, trailing characters, a sign and overflow are where they part: "-1" gives
// 0 twice and no value once.
TEST(DecimalNumbers, EachRuleReadsItsOwnWayAndNoneWraps) {
    struct Case {
        std::string text;
        std::uint32_t asStrtoul;
        std::uint64_t leadingDigits;
        std::optional<std::uint64_t> digitsOnly;
    };
    // ParseDigitsOnly stops at this value, 4294967296, for anything above 32 bits, so a number
    // that is too large stays distinct from text that is no number.
    const std::uint64_t tooLarge = std::uint64_t{UINT32_MAX} + 1;
    const Case cases[] = {
        {"3", 3, 3, 3},
        {"", 0, 0, std::nullopt},
        {"  \t42x", 42, 0, std::nullopt}, // only strtoul skips white space
        {"42x", 42, 42, std::nullopt},
        {"007", 7, 7, 7},
        {"4294967295", UINT32_MAX, 4294967295u, 4294967295u},
        {"4294967296", UINT32_MAX, 4294967296u, tooLarge},
        {"99999999999999999999999", UINT32_MAX, UINT64_MAX, tooLarge},
        {"-1", 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::ReadNumberAsStrtoul(c.text), c.asStrtoul);
        EXPECT_EQ(engine::ReadLeadingDigits(c.text), c.leadingDigits);
        EXPECT_EQ(engine::ParseDigitsOnly(c.text), c.digitsOnly);
    }
    // "Files=" is six characters long, so offset 6 is the first digit.
    EXPECT_EQ(engine::ReadNumberAsStrtoul("Files=12", 6), 12u); // from a given place
}

TEST(DecimalNumbers, SizesAreWrittenWithThousandsSeparators) {
    // UINT64_MAX has 20 digits, so its leading group holds two.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1457664, "1,457,664"},
        {100431872, "100,431,872"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(engine::WithThousands(n), text);
    }
    EXPECT_EQ(engine::ByteCount(0), "0 bytes");
    // Only 1 takes the singular; 0 is plural.
    EXPECT_EQ(engine::ByteCount(1), "1 byte");
    EXPECT_EQ(engine::ByteCount(1457664), "1,457,664 bytes");
}
