#pragma once

#include "framework/Wnd.h"

#ifndef _WIN32
class QAbstractButton;
#endif

// A push button, check box or radio button of a dialog.
// BM_SETCHECK sets the check state (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE)
// of this button alone, as the user's click does not; BM_GETCHECK reads it back;
// BM_GETSTATE gives the check state with BST_PUSHED and BST_FOCUS added.
class CButton : public CWnd {
public:
    CButton() = default;
    explicit CButton(HWND pWidget) : CWnd(pWidget) {}

    void SetCheck(int nCheck);
    int GetCheck() const;
    UINT GetState() const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

private:
#ifndef _WIN32
    QAbstractButton* Button() const;
#endif
};
