#pragma once

#include "framework/Wnd.h"

#ifndef _WIN32
class QLineEdit;
#endif

// A one-line edit control. The limit counts characters; 0 restores the largest.
class CEdit : public CWnd {
public:
    CEdit() = default;
    explicit CEdit(HWND pWidget) : CWnd(pWidget) {}

    void LimitText(int nChars = 0);
    int GetLimitText() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);

    // EM_LIMITTEXT, EM_GETLIMITTEXT, EM_SETREADONLY and the common messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

private:
#ifndef _WIN32
    QLineEdit* Edit() const;
#endif
};
