#pragma once

#include "framework/Wnd.h"

class CFrameWnd;

// A bar along a frame's edge: the toolbar or the status bar. The frame finds
// its bars by window id (the View commands toggle the bar of their own id).
class CControlBar : public CWnd {
public:
    CControlBar() = default;
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }

protected:
    // Joins the bar to its frame under nID.
    void JoinFrame(CFrameWnd* pFrame, UINT nID, DWORD dwStyle);

private:
    CFrameWnd* m_pFrame = nullptr;
    DWORD m_dwStyle = 0;
};
