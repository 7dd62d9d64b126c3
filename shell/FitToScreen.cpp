/*
 * Picks the available area that shares the largest surface with a stored window place, then
 * replaces each side of the place that is longer than that area's side with the area's own edges.
 */
#include "shell/FitToScreen.h"

#include <algorithm>
#include <cstdint>

namespace {

// Touching edges give 0. So do rectangles apart both ways, whose two negative differences would
// otherwise multiply to a positive surface.
std::int64_t Overlap(const CRect& a, const CRect& b) {
    const std::int64_t width =
        static_cast<std::int64_t>(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const std::int64_t height =
        static_cast<std::int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The start and length of one side of place, inside [areaStart, areaEnd).
void FitSide(LONG& start, LONG& end, LONG areaStart, LONG areaEnd) {
    const std::int64_t length = static_cast<std::int64_t>(end) - start;
    const std::int64_t room = static_cast<std::int64_t>(areaEnd) - areaStart;
    if (length <= room) {
        return;
    }
    // A side 100..2100 in an area 0..1920 is 2000 long, over 1920, and becomes 0..1920.
    start = areaStart;
    end = areaEnd;
}

} // namespace

CRect FitToScreen(const CRect& place, const std::vector<CRect>& availableAreas) {
    const CRect* best = nullptr;
    std::int64_t most = 0;
    for (const CRect& area : availableAreas) {
        const std::int64_t overlap = Overlap(place, area);
        // The first of equal overlaps wins; with no overlap best stays null.
        if (overlap > most) {
            most = overlap;
            best = &area;
        }
    }
    if (best == nullptr || place.IsRectEmpty()) {
        return place;
    }
    CRect fitted = place;
    FitSide(fitted.left, fitted.right, best->left, best->right);
    FitSide(fitted.top, fitted.bottom, best->top, best->bottom);
    return fitted;
}
