#pragma once

#include "framework/ControlBar.h"

#include <vector>

#ifndef _WIN32
class QAction;
class QMainWindow;
class QToolBar;
#endif

// The toolbar: buttons from a toolbar resource and its bitmap, each sending its
// command. The bitmap's light grey background (#C0C0C0) is the button's own
// face: it is left clear, so a button looks raised or pressed only as the
// style draws it. With CBRS_TOOLTIPS the buttons show the tooltip part of their
// command's string; with CBRS_FLYBY the status bar shows the prompt part while
// the mouse is over a button.
class CToolBar : public CControlBar {
public:
    CToolBar() = default;

    BOOL Create(CFrameWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT nIDResource);
    void SetBarStyle(DWORD dwStyle) override;
    // Which edges the bar may dock on (CBRS_ALIGN_*); a bar that may dock floats too.
    void EnableDocking(DWORD dwDockStyle);
    // Moves the bar to the edge of its style, keeping it shown or hidden.
#ifndef _WIN32
    void DockIn(QMainWindow& main) override;
#endif

    int GetCount() const {
        return static_cast<int>(m_buttons.size());
    }
#ifndef _WIN32
    QAction* GetButtonAction(int nIndex) const;
    QToolBar* GetToolBar() const;
#endif

private:
    void ApplyTexts();

    struct Button {
        UINT id;
#ifndef _WIN32
        QAction* action;
#endif
    };
    std::vector<Button> m_buttons;
};
