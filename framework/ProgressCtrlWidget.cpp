/*
 * Creates the Qt widget behind the progress control and copies the control's range and position
 * into it.
 */
#include "framework/ProgressCtrl.h"

#include <QProgressBar>

#include <algorithm>

// The bar's widget; the messages that drive it are the same on both systems.
BOOL CProgressCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    auto* bar = new QProgressBar(pParentWnd->GetSafeHwnd());
    bar->setTextVisible(false);
    bar->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // Must come before Show, which finds the bar through GetSafeHwnd and does nothing without one.
    Attach(bar, true);
    SetDlgCtrlID(static_cast<int>(nID));
    Show();
    if (dwStyle & WS_VISIBLE) {
        bar->show();
    } else {
        bar->hide();
    }
    return TRUE;
}

void CProgressCtrl::Show() {
    if (auto* bar = qobject_cast<QProgressBar*>(GetSafeHwnd())) {
        // The range goes first, because QProgressBar ignores a value outside its current range.
        bar->setRange(m_nLower, std::max(m_nLower, m_nUpper));
        bar->setValue(m_nPos);
    }
}
