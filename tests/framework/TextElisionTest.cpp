#include "framework/TextElision.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ten units a character, as a fixed-pitch font draws them; bytes that
// continue a UTF-8 character take no room.
int Width(const std::string& text) {
    int width = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            width += 10;
        }
    }
    return width;
}

struct ElisionCase {
    const char* text;
    int width;
    const char* shown;
};

class TextElisionTest : public testing::TestWithParam<ElisionCase> {};

TEST_P(TextElisionTest, KeepsBothEndsOfATextTooWideForItsPlace) {
    const ElisionCase& c = GetParam();
    const std::string shown = CTextElision::ElideMiddle(c.text, c.width, Width);
    EXPECT_EQ(shown, c.shown);
    if (Width(c.text) > c.width && c.width >= 10) {
        EXPECT_LE(Width(shown), c.width);
    }
}

// "…" is U+2026; the widths are ten units a character.
INSTANTIATE_TEST_SUITE_P(Cases, TextElisionTest,
                         testing::Values(
                             // Fits, exactly or with room: shown as it is.
                             ElisionCase{"photos.001", 100, "photos.001"},
                             ElisionCase{"photos.001", 300, "photos.001"}, ElisionCase{"", 0, ""},
                             // One character too many, and many: the piece's number stays in sight.
                             ElisionCase{"holiday_photos_2026.001", 220, "holiday_pho…s_2026.001"},
                             ElisionCase{"holiday_photos_2026.001", 100, "holid….001"},
                             // Room for the ellipsis alone, or not even for that.
                             ElisionCase{"holiday.001", 10, "…"},
                             ElisionCase{"holiday.001", 0, "…"},
                             // Characters of two bytes are kept or left out whole.
                             ElisionCase{"Übergröße_Daten.002", 100, "Überg….002"}));

} // namespace
