#pragma once

#include "framework/WinDefs.h"

#include <string>

// The window system's part of a message box (AfxMessageBox.h), given by each
// half of the framework: the owner of a box that names none, the window
// behind the box drawn whole first, and the box itself, run on the
// interface thread. Styles and results have the system's values.
class CSystemMessageBox {
public:
    static HWND DefaultOwner();
    static void PaintMainWindow();
    static int Run(HWND pOwner, const std::string& text, const std::string& caption, UINT nType);
};
