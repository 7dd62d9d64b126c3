/*
 * Shows the frame's status bar as a QStatusBar holding one QLabel per indicator. Create has to
 * come first, because SetIndicators puts its labels into the attached bar. The labels hold the
 * pane texts themselves, so reading and writing a pane goes straight to its label, and the frame's
 * message travels through pane 0.
 */
#include "framework/StatusBar.h"

#include "framework/FrameWnd.h"
#include "framework/ResourceTable.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>

BOOL CStatusBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    auto* main = qobject_cast<QMainWindow*>(pParentWnd->GetSafeHwnd());
    auto* bar = new QStatusBar(pParentWnd->GetSafeHwnd());
    Attach(bar, false);
    if (main != nullptr) {
        main->setStatusBar(bar);
    }
    JoinFrame(pParentWnd, nID, dwStyle);
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

QStatusBar* CStatusBar::GetStatusBar() const {
    return qobject_cast<QStatusBar*>(GetSafeHwnd());
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    QStatusBar* bar = GetStatusBar();
    if (bar == nullptr) {
        return FALSE;
    }
    for (Pane& pane : m_panes) {
        // removeWidget only takes the label out of the bar and hides it, so the label still has to
        // be deleted.
        bar->removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        const UINT id = lpIDArray[i];
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        if (id == ID_SEPARATOR) {
            // A long text is cut at the pane's edge; it never widens the window.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // The stretch of 1 gives this pane the width left over. Widgets added this way stand
            // to the left of the permanent ones, wherever the separator comes in the array.
            bar->addWidget(label, 1);
        } else {
            const auto text = CResourceTable::Get().FindString(id);
            if (!text) {
                // The pane is still made, empty, so that pane numbers keep matching positions in
                // lpIDArray.
                ok = FALSE;
            }
            const QString shown = QString::fromStdString(text.value_or(std::string()));
            label->setText(shown);
            // Frame and margin count on both sides, plus 4 spare pixels: a frame width of 1 and a
            // margin of 0 add 6.
            const int frame = 2 * label->frameWidth() + label->margin() * 2 + 4;
            // The width is fixed from the indicator's string here; a longer text set later by
            // SetPaneText does not widen the pane.
            label->setFixedWidth(label->fontMetrics().horizontalAdvance(shown) + frame);
            bar->addPermanentWidget(label);
        }
        m_panes.push_back({id, label});
    }
    return ok;
}

BOOL CStatusBar::SetPaneText(int nIndex, const std::string& text, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount()) {
        return FALSE;
    }
    m_panes[nIndex].label->setText(QString::fromStdString(text));
    if (bUpdate) {
        m_panes[nIndex].label->update();
    }
    return TRUE;
}

std::string CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        return {};
    }
    return m_panes[nIndex].label->text().toStdString();
}

// Before any pane exists, index 0 is out of range and the text is dropped.
void CStatusBar::SetMessageText(const std::string& text) {
    SetPaneText(0, text);
}

std::string CStatusBar::GetMessageText() const {
    return GetPaneText(0);
}

void CStatusBar::GetItemRect(int nIndex, CRect* pRect) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        *pRect = CRect();
        return;
    }
    // Carries out a pending layout first, so that the geometry read below is current even just
    // after SetIndicators.
    if (QStatusBar* bar = GetStatusBar(); bar != nullptr && bar->layout() != nullptr) {
        bar->layout()->activate();
    }
    const QRect r = m_panes[nIndex].label->geometry();
    *pRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
