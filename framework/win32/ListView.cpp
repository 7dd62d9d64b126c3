#include "framework/ListView.h"

#include "framework/win32/Win32.h"

// The system's list view; its report mode and selection styles are the view's own.
HWND CListView::CreateViewWidget(HWND pParent, const CREATESTRUCT& cs) {
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                (cs.style & ~WS_BORDER) | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                0, 0, pParent, nullptr, win32::Instance(), nullptr);
    if (list != nullptr) {
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     LVS_EX_FULLROWSELECT);
        // The list control is the view's own window; both objects look at it.
        m_list.Attach(list, false);
    }
    return list;
}
