#include "framework/View.h"

#include "framework/win32/Win32.h"

// The plain view is an empty child window.
HWND CView::CreateViewWidget(HWND pParent, const CREATESTRUCT& cs) {
    win32::RegisterClasses();
    return CreateWindowExW(0, win32::kViewClass, L"", (cs.style & 0xFFFF0000u) | WS_CHILD, 0, 0, 0,
                           0, pParent, nullptr, win32::Instance(), nullptr);
}
