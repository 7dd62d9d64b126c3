/*
 * Carries a command's enabled, checked and text state to the frame's menu bar and toolbar, which
 * are looked up afresh on each call. A bar that is absent is skipped, and SetText touches the menu
 * alone.
 */
#include "framework/CmdUI.h"

#include "framework/win32/Win32.h"

namespace {

// The toolbar of the frame (id AFX_IDW_TOOLBAR), or nullptr.
HWND ToolBarOf(HWND hFrame) {
    return hFrame != nullptr ? ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR)) : nullptr;
}

} // namespace

void CCmdUI::Enable(BOOL bOn) {
    // Recorded before the frame check, so the state is known even when there is no frame to show
    // it in.
    m_bEnableChanged = true;
    m_bEnabled = bOn;
    if (m_hFrame == nullptr) {
        return;
    }
    if (HMENU menu = GetMenu(m_hFrame)) {
        EnableMenuItem(menu, m_nID, MF_BYCOMMAND | (bOn ? MF_ENABLED : MF_GRAYED));
    }
    if (HWND bar = ToolBarOf(m_hFrame)) {
        SendMessageW(bar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    }
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_hFrame == nullptr) {
        return;
    }
    if (HMENU menu = GetMenu(m_hFrame)) {
        CheckMenuItem(menu, m_nID, MF_BYCOMMAND | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
    if (HWND bar = ToolBarOf(m_hFrame)) {
        SendMessageW(bar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck != 0 ? TRUE : FALSE, 0));
    }
}

void CCmdUI::SetText(const std::string& text) {
    HMENU menu = m_hFrame != nullptr ? GetMenu(m_hFrame) : nullptr;
    if (menu == nullptr) {
        return;
    }
    wchar_t old[256] = {};
    GetMenuStringW(menu, m_nID, old, 256, MF_BYCOMMAND);
    std::wstring newText = win32::Wide(text);
    const std::wstring oldText = old;
    const std::size_t tab = oldText.find(L'\t');
    // A new text without a tab keeps the old shortcut part: "Undo\tCtrl+Z" given the text "Redo"
    // becomes "Redo\tCtrl+Z".
    if (newText.find(L'\t') == std::wstring::npos && tab != std::wstring::npos) {
        newText += oldText.substr(tab);
    }
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = newText.data();
    SetMenuItemInfoW(menu, m_nID, FALSE, &info);
}
