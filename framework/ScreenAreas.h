#pragma once

#include "framework/Rect.h"

#include <vector>

// Whether a window placed at a rectangle can be reached by the user.
//
// A window is usable when at least kUsableWidth by kUsableHeight pixels of
// its outer rectangle lie on one screen's available area (the screen less
// the desktop's panels). Pixels spread over several screens do not add up:
// 60 pixels on each of two screens are not 100 on one. For the shell: when a
// stored window rectangle is not usable (a monitor went away), start at the
// reset position and size for this start without rewriting the stored values.
constexpr int kUsableWidth = 100;
constexpr int kUsableHeight = 50;

bool IsRectUsable(const CRect& rect, const std::vector<CRect>& availableAreas);

// The same, against the available area of every screen the program has.
bool IsRectUsableOnSomeScreen(const CRect& rect);

// The available area of every screen, in the desktop's coordinates.
std::vector<CRect> AvailableScreenAreas();

// The available area of the primary screen (the work area); false when it
// cannot be had.
bool PrimaryWorkArea(CRect& rect);
