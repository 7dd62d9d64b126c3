#pragma once

#include "framework/ControlBar.h"

#include <string>
#include <vector>

#ifndef _WIN32
class QLabel;
class QStatusBar;
#endif

// The status bar: one pane per indicator. A pane of ID_SEPARATOR stretches
// (pane 0 is the frame's message pane); every other pane is as wide as its
// indicator's string in the bar's font and shows that string.
class CStatusBar : public CControlBar {
public:
    CStatusBar() = default;

    BOOL Create(CFrameWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // False when the string of an indicator other than ID_SEPARATOR is missing.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    BOOL SetPaneText(int nIndex, const std::string& text, BOOL bUpdate = TRUE);
    std::string GetPaneText(int nIndex) const;
    // The pane's rectangle in the status bar's client coordinates.
    void GetItemRect(int nIndex, CRect* pRect) const;
    // The frame's message text is pane 0's.
    void SetMessageText(const std::string& text) override;
    std::string GetMessageText() const override;
#ifdef _WIN32
    // Gives the panes their widths in the bar's width (the frame's layout calls it).
    void LayoutPanes();
#endif

#ifndef _WIN32
    QStatusBar* GetStatusBar() const;
#endif

private:
    struct Pane {
        UINT id;
#ifndef _WIN32
        QLabel* label;
#endif
    };
    std::vector<Pane> m_panes;
};
