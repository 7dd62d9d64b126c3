#pragma once

#include "framework/Wnd.h"

#include <string>

class CFrameWnd;
#ifndef _WIN32
class QMainWindow;
#endif

// A bar along a frame's edge: the toolbar or the status bar. The frame finds
// its bars by window id (the View commands toggle the bar of their own id) and
// leaves to each bar what only some bars do.
class CControlBar : public CWnd {
public:
    CControlBar() = default;
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }

    // The frame's message text, in the bar's message pane. A bar without one
    // (all but the status bar) ignores it and answers an empty text.
    virtual void SetMessageText(const std::string& text);
    virtual std::string GetMessageText() const;
    // Docks the bar in the frame's window at the edge its style names. Only
    // a toolbar docks; other bars stay where they are.
#ifndef _WIN32
    virtual void DockIn(QMainWindow& main);
#endif

protected:
    // Joins the bar to its frame under nID.
    void JoinFrame(CFrameWnd* pFrame, UINT nID, DWORD dwStyle);

private:
    CFrameWnd* m_pFrame = nullptr;
    DWORD m_dwStyle = 0;
};
