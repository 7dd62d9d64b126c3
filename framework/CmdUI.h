#pragma once

#include "framework/WinDefs.h"

#include <string>
#include <vector>

#ifndef _WIN32
class QAction;
#endif

// What a command-update handler may change about the user-interface items of
// one command: every menu item and toolbar button that sends it.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID = 0) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked.
    virtual void SetCheck(int nCheck = 1);
    // Replaces the item's text; the key text after a tab is kept when the new text has none.
    virtual void SetText(const std::string& text);

#ifndef _WIN32
    // The items this update acts on.
    void AddAction(QAction* pAction) {
        m_actions.push_back(pAction);
    }
#endif

    UINT m_nID;
#ifdef _WIN32
    // The frame whose menu and toolbar show the command.
    HWND m_hFrame = nullptr;
#endif
    // Set once a handler called Enable, so that routing knows the item was looked after.
    bool m_bEnableChanged = false;
    // The last state a handler gave.
    BOOL m_bEnabled = TRUE;

private:
#ifndef _WIN32
    std::vector<QAction*> m_actions;
#endif
};
