// A stored window place larger than the screen it is on is cut to fit, its
// title bar on the screen; any other place is left to the usable-part rule.
#include "shell/FitToScreen.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const CRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(FitToScreen, APlaceLargerThanItsScreenIsCutToFitWithItsTitleBarOnIt) {
    // 1280 by 800 less a panel of 30 at the bottom; a second screen of
    // 1920 by 1080 to its right.
    const CRect laptop(0, 0, 1280, 770);
    const CRect monitor(1280, 0, 3200, 1080);
    const std::vector<CRect> one{laptop};
    const std::vector<CRect> two{laptop, monitor};
    const struct {
        const char* what;
        CRect stored;
        std::vector<CRect> areas;
        CRect start;
    } cases[] = {
        {"2560 by 1440 on 1280 by 800", {100, 50, 2660, 1490}, one, laptop},
        {"20000 by 20000", {0, 0, 20000, 20000}, one, laptop},
        {"20000 by 20000 from far above and left", {-19000, -19500, 1000, 500}, one, laptop},
        {"stored at 100% on a 2560 by 1600 panel, read at 200%",
         {200, 100, 2200, 1500},
         one,
         laptop},
        {"too wide only: the height and top are kept",
         {-50, 100, 1350, 500},
         one,
         {0, 100, 1280, 500}},
        {"too tall only, its title bar above the screen",
         {100, -200, 530, 1000},
         one,
         {100, 0, 530, 770}},
        {"mostly on the second screen, too large for it",
         {1400, 50, 3400, 1250},
         two,
         {1280, 0, 3200, 1080}},
        {"wider than the laptop, mostly on the monitor, where it fits",
         {1000, 100, 2500, 900},
         two,
         {1000, 100, 2500, 900}},
        {"fits: kept", {40, 30, 640, 430}, one, {40, 30, 640, 430}},
        {"fits, partly off the right edge: kept",
         {1000, 30, 1430, 380},
         one,
         {1000, 30, 1430, 380}},
        {"exactly the area: kept", laptop, one, laptop},
        {"on no screen: left to the caller",
         {5000, 3000, 5430, 3350},
         one,
         {5000, 3000, 5430, 3350}},
        {"no screen at all", {0, 0, 20000, 20000}, {}, {0, 0, 20000, 20000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitToScreen(c.stored, c.areas), c.start) << c.what;
    }
}

} // namespace
