#pragma once

#include "framework/Wnd.h"

#include <string>

class CListItems;
#ifndef _WIN32
class QListWidget;
#endif

// A single-selection list box. Indexes count from 0; LB_ERR (-1) means none.
// A sorted list box inserts each added string at its place, ignoring case.
class CListBox : public CWnd {
public:
    CListBox() = default;
    explicit CListBox(HWND pWidget) : CWnd(pWidget) {}

    int AddString(const std::string& text);
    int InsertString(int nIndex, const std::string& text);
    void ResetContent();
    int GetCurSel() const;
    int SetCurSel(int nSelect);

    // LB_ADDSTRING, with the string in lParam as a const char*.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

private:
#ifndef _WIN32
    QListWidget* List() const;
#endif
    CListItems Items() const;
};
