#pragma once

#include "framework/Rect.h"

#include <vector>

// Where a window stored at place starts so that all of it can be reached:
// on the available area that holds the most of place, a side longer than
// that area's is cut to the area's, and the window is moved along that side
// to lie inside the area; its top (the title bar) is never above the area
// then. A place no longer than the area either way is kept as it is, as it
// is when no area holds any of it (the caller starts such a place elsewhere).
// A place stored at another scale, too large for the screen now, is fitted
// the same way.
CRect FitToScreen(const CRect& place, const std::vector<CRect>& availableAreas);
