#pragma once

#include "framework/Wnd.h"

// The progress bar, driven by the progress control's messages: PBM_SETRANGE
// (lParam low word the minimum, high word the maximum), PBM_SETPOS (clamped
// to the range), PBM_SETSTEP, PBM_STEPIT (past the maximum the position starts
// over from the minimum), PBM_DELTAPOS, PBM_GETPOS. Each returns what the
// control returns: the previous range, position or step.
class CProgressCtrl : public CWnd {
public:
    CProgressCtrl() = default;

    // Creates the bar as a child of pParent over rect (in pParent's coordinates).
    BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, nPos)); }
    int GetPos() const { return m_nPos; }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, nStep)); }
    void SetRange(short nLower, short nUpper) {
        SendMessage(PBM_SETRANGE, 0,
                    MAKELPARAM(static_cast<WORD>(nLower), static_cast<WORD>(nUpper)));
    }
    void GetRange(int& nLower, int& nUpper) const {
        nLower = m_nLower;
        nUpper = m_nUpper;
    }
    int GetStep() const { return m_nStep; }

private:
    void Show();

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 10;
};
