#include "framework/ScreenAreas.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

bool IsRectUsable(const CRect& rect, const std::vector<CRect>& availableAreas) {
    return std::any_of(availableAreas.begin(), availableAreas.end(), [&rect](const CRect& area) {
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

std::vector<CRect> AvailableScreenAreas() {
    std::vector<CRect> areas;
    if (QGuiApplication::instance() == nullptr) {
        return areas;
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        areas.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return areas;
}
