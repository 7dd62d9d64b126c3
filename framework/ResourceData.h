#pragma once

// The shapes of resource data: plain tables that a program hands to the
// resource table once at start-up and that the framework reads by number.

#include "framework/WinDefs.h"

#include <string>
#include <vector>

// One item of a drop-down menu; an id of 0 with no text is a separator.
// The text may carry "&" before the mnemonic letter and, after a tab, the key
// text shown at the right edge (shown only: keys come from accelerators).
struct MenuItemResource {
    UINT id = 0;
    std::string text;
    bool IsSeparator() const { return id == 0 && text.empty(); }
};

struct PopupMenuResource {
    std::string text;
    std::vector<MenuItemResource> items;
};

struct MenuResource {
    std::vector<PopupMenuResource> popups;
};

// Accelerator flags and virtual keys.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F6 = 0x75;
constexpr WORD VK_F12 = 0x7B;

struct AcceleratorEntry {
    BYTE fVirt = FVIRTKEY;
    // A virtual key: 'A'..'Z', '0'..'9' or one of the VK_ codes above.
    WORD key = 0;
    UINT cmd = 0;
};

using AcceleratorTable = std::vector<AcceleratorEntry>;

// A toolbar: button size, then the command of each button in order (0 is a
// separator); button n's image is at x = width * n in the bitmap of the same id.
struct ToolBarResource {
    int width = 16;
    int height = 15;
    std::vector<UINT> items;
};

// An image as XPM text.
using XpmImage = const char* const*;

// An icon in its sizes, small first.
struct IconResource {
    std::vector<XpmImage> images;
};
