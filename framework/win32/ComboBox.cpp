/*
 * Drives a system combo box with narrow strings, converting to and from wide text at each message.
 * An item may be shown under another name: ShowItemsAs refills the box and keeps a table per
 * window, and GetLBText translates back through it. Searching and selecting build on GetLBText, so
 * callers deal in the items' own texts whatever the user sees.
 */
#include "framework/ComboBox.h"

#include "framework/win32/Win32.h"

#include <algorithm>
#include <cctype>

namespace {

// What each combo box shows in place of an item's own text (ShowItemsAs),
// by window: shown text to the item's own text.
std::map<HWND, std::map<std::string, std::string>>& ShownAs() {
    static std::map<HWND, std::map<std::string, std::string>> names;
    return names;
}

std::string RawText(HWND hWnd, int nIndex) {
    const auto length = SendMessageW(hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    if (length == CB_ERR) {
        return {};
    }
    // The reported length leaves out the terminator that CB_GETLBTEXT writes, so the buffer has
    // one character more and is cut back afterwards.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return win32::Narrow(text);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // Must come first: std::equal reads as many characters from the text as the prefix has. An
    // empty prefix matches any text.
    if (prefix.size() > text.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

int CComboBox::AddString(const std::string& text) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return CB_ERR;
    }
    const std::wstring wide = win32::Wide(text);
    return static_cast<int>(
        SendMessageW(hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

void CComboBox::ResetContent() {
    if (HWND hWnd = GetSafeHwnd()) {
        SendMessageW(hWnd, CB_RESETCONTENT, 0, 0);
    }
}

int CComboBox::GetCount() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<int>(SendMessageW(hWnd, CB_GETCOUNT, 0, 0)) : 0;
}

int CComboBox::GetCurSel() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? static_cast<int>(SendMessageW(hWnd, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return CB_ERR;
    }
    // An index outside the list clears the selection: with 3 items, 5 sends -1 and returns CB_ERR.
    const bool inside = nSelect >= 0 && nSelect < GetCount();
    SendMessageW(hWnd, CB_SETCURSEL,
                 inside ? static_cast<WPARAM>(nSelect) : static_cast<WPARAM>(-1), 0);
    return inside ? nSelect : CB_ERR;
}

std::string CComboBox::GetLBText(int nIndex) const {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return {};
    }
    std::string text = RawText(hWnd, nIndex);
    if (const auto names = ShownAs().find(hWnd); names != ShownAs().end()) {
        if (const auto own = names->second.find(text); own != names->second.end()) {
            return own->second;
        }
    }
    return text;
}

void CComboBox::ShowItemsAs(std::map<std::string, std::string> names) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return;
    }
    const int selected = GetCurSel();
    std::vector<std::string> own;
    for (int i = 0; i < GetCount(); ++i) {
        // Reads own texts, not shown ones, so a second call with other names starts from the
        // originals.
        own.push_back(GetLBText(i));
    }
    std::map<std::string, std::string> shownToOwn;
    SendMessageW(hWnd, CB_RESETCONTENT, 0, 0);
    for (const std::string& text : own) {
        const auto name = names.find(text);
        const std::string shown = name != names.end() ? name->second : text;
        if (name != names.end()) {
            shownToOwn[shown] = text;
        }
        const std::wstring wide = win32::Wide(shown);
        // Inserting at -1 appends without sorting, even in a sorted box. The items keep their
        // places, and the index saved above still means the same item.
        SendMessageW(hWnd, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(wide.c_str()));
    }
    ShownAs()[hWnd] = std::move(shownToOwn);
    SetCurSel(selected);
}

int CComboBox::FindString(int nStartAfter, const std::string& text) const {
    const int count = GetCount();
    if (count == 0) {
        return CB_ERR;
    }
    // The search begins after the given item and wraps round, testing that item last: with 4 items
    // and a start of 2 the order is 3, 0, 1, 2. An index out of range starts at 0.
    const int start = nStartAfter >= 0 && nStartAfter < count ? nStartAfter + 1 : 0;
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        if (StartsWithIgnoringCase(GetLBText(i), text)) {
            return i;
        }
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, const std::string& text) {
    const int found = FindString(nStartAfter, text);
    if (found != CB_ERR) {
        SetCurSel(found);
    }
    return found;
}

LRESULT CComboBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    switch (message) {
    case CB_ADDSTRING:
        return AddString(text);
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        // Through the signed type a -1 passed as WPARAM comes back as -1.
        return SetCurSel(static_cast<int>(static_cast<LPARAM>(wParam)));
    case CB_SELECTSTRING:
        return SelectString(static_cast<int>(static_cast<LPARAM>(wParam)), text);
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
