#pragma once

#include "framework/WinDefs.h"

#include <string>

// The creation parameters a window sees in PreCreateWindow and OnCreate.
struct CREATESTRUCT {
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int cx = CW_USEDEFAULT;
    int cy = CW_USEDEFAULT;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    std::string lpszName;
    std::string lpszClass;
};
using LPCREATESTRUCT = CREATESTRUCT*;
