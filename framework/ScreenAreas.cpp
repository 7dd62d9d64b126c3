/*
 * Decides whether a rectangle overlaps any single available area by the minimum usable width and
 * height.
 */
#include "framework/ScreenAreas.h"

#include <algorithm>

bool IsRectUsable(const CRect& rect, const std::vector<CRect>& availableAreas) {
    return std::any_of(availableAreas.begin(), availableAreas.end(), [&rect](const CRect& area) {
        // Widened to 64 bits so that extreme coordinates cannot overflow. Left 0, right 150
        // against an area from 100 to 1000 gives 50, too narrow; a negative value means no
        // overlap.
        const long long width = static_cast<long long>(std::min(rect.right, area.right)) -
                                std::max(rect.left, area.left);
        const long long height = static_cast<long long>(std::min(rect.bottom, area.bottom)) -
                                 std::max(rect.top, area.top);
        return width >= kUsableWidth && height >= kUsableHeight;
    });
}

bool IsRectUsableOnSomeScreen(const CRect& rect) {
    return IsRectUsable(rect, AvailableScreenAreas());
}
