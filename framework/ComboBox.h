#pragma once

#include "framework/Wnd.h"

#include <map>
#include <string>

class CListItems;
#ifndef _WIN32
class QComboBox;
#endif

// A drop-down list combo box. Indexes count from 0; CB_ERR (-1) means none.
// A sorted combo box inserts each added string at its place, ignoring case.
class CComboBox : public CWnd {
public:
    CComboBox() = default;
    explicit CComboBox(HWND pWidget) : CWnd(pWidget) {}

    int AddString(const std::string& text);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // Selects item nSelect; -1 (or any index outside the list) clears the
    // selection. Returns nSelect, or CB_ERR when it lay outside the list.
    int SetCurSel(int nSelect);
    std::string GetLBText(int nIndex) const;
    // The drop-down list shows an item whose text is a key of names as its
    // value; the item's text (GetLBText) stays as it is. Replaces names given before.
    void ShowItemsAs(std::map<std::string, std::string> names);
    // The first item after nStartAfter that begins with text, ignoring case,
    // wrapping round to nStartAfter last; -1 searches from the top. CB_ERR if none.
    int FindString(int nStartAfter, const std::string& text) const;
    // As FindString, and selects the item found. With nothing found the
    // selection stays as it was and the result is CB_ERR.
    int SelectString(int nStartAfter, const std::string& text);

    // CB_ADDSTRING, CB_GETCURSEL, CB_SETCURSEL and CB_SELECTSTRING. Strings
    // travel in lParam as const char*; indexes in wParam as a signed int.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

private:
#ifndef _WIN32
    QComboBox* Combo() const;
#endif
    CListItems Items() const;
};
