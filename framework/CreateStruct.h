#pragma once

#include "framework/WinDefs.h"

#include <string>

#ifdef _WIN32
// <windows.h> has structures of these names: the framework's own are renamed
// in every file, the system's keep theirs (framework/win32/Win32.h).
#define CREATESTRUCT VeskCREATESTRUCT
#define LPCREATESTRUCT VeskLPCREATESTRUCT
#endif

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
