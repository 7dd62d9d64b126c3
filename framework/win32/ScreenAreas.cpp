/*
 * Asks the system for the work areas, the parts of the screens not taken by the taskbar, of all
 * monitors or of the primary one.
 */
#include "framework/ScreenAreas.h"

#include "framework/win32/Win32.h"

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM lParam) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // A monitor that gives no information is left out; returning TRUE all the same lets the
    // enumeration go on to the next.
    if (GetMonitorInfoW(monitor, &info)) {
        auto* areas = reinterpret_cast<std::vector<CRect>*>(lParam);
        areas->emplace_back(info.rcWork.left, info.rcWork.top, info.rcWork.right,
                            info.rcWork.bottom);
    }
    return TRUE;
}

} // namespace

std::vector<CRect> AvailableScreenAreas() {
    std::vector<CRect> areas;
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

bool PrimaryWorkArea(CRect& rect) {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        // On failure the caller's rectangle stays untouched.
        return false;
    }
    rect = CRect(area.left, area.top, area.right, area.bottom);
    return true;
}
