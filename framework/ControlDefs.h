#pragma once

#include "framework/WinDefs.h"

// The control messages themselves (EM_*, CB_*, LB_*) live in WinDefs.h.

// The property of a combo box or list box widget that keeps its strings sorted.
inline constexpr const char* kSortedListProperty = "vesk_sorted";
