#pragma once

#include <functional>
#include <string>

// Shortens a text too wide for its place by leaving out its middle, so that
// both ends show: "holiday_photos_2026.001" becomes "holiday_ph…2026.001", and
// a piece's number stays in sight. The window system measures (in its own
// units, pixels); the text is UTF-8 and is cut between characters only.
class CTextElision {
public:
    using Measure = std::function<int(const std::string&)>;

    // The text itself when it fits in width; else as many of its characters
    // as fit around "…" (one more at the front than at the back); "…" alone
    // when none fit.
    static std::string ElideMiddle(const std::string& text, int width, const Measure& measure);
};
