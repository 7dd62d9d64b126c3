/*
 * Reads the screens' available areas from Qt and converts them to CRect.
 */
#include "framework/ScreenAreas.h"

#include <QGuiApplication>
#include <QScreen>

std::vector<CRect> AvailableScreenAreas() {
    std::vector<CRect> areas;
    // With no application object there are no screens to ask; the empty list makes every rectangle
    // unusable.
    if (QGuiApplication::instance() == nullptr) {
        return areas;
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        // QRect::right() is left + width - 1, while a CRect's right edge lies just outside: left 0
        // and width 1920 must give 1920.
        areas.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return areas;
}

bool PrimaryWorkArea(CRect& rect) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return false;
    }
    const QRect area = screen->availableGeometry();
    rect = CRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    return true;
}
