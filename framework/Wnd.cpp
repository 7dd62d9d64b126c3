/*
 * Implements the window class on top of a Qt widget. Attach stores the object's address in a
 * property of the widget and FromHandlePermanent reads it back, which is how the focus and parent
 * lookups get from a widget to its object. m_bOwn says whether the destructor deletes the widget.
 * Forget undoes both directions of the link, and Detach does the same but hands the widget to the
 * caller. Moves and sizes meet in the first MoveWindow, which treats top-level windows and
 * children differently.
 */
#include "framework/Wnd.h"

#include "framework/AfxMessageBox.h"
#include "framework/OuterSize.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// Dynamic properties of the widget: reading one that was never set gives an invalid QVariant,
// which the readers take as "no object" or "no id".
constexpr const char* kWindowObject = "vesk_cwnd";
constexpr const char* kControlId = "vesk_ctrlid";

} // namespace

// Only its address counts: SetWindowPos compares against it.
const CWnd CWnd::wndTop;

CWnd::~CWnd() {
    m_temporaries.clear();
    // An owned widget is unlinked before it is deleted, so nothing that runs during the deletion
    // can find this object through it. A borrowed widget loses the link and lives on.
    if (m_bOwn && m_widget) {
        QWidget* widget = Detach();
        delete widget;
    } else {
        Forget();
    }
}

void CWnd::Attach(QWidget* pWidget, bool bOwn) {
    // Unlinks the earlier widget without deleting it. This must come before the new values are
    // set, as Forget resets them.
    Forget();
    m_widget = pWidget;
    m_bOwn = bOwn;
    if (pWidget != nullptr) {
        pWidget->setProperty(kWindowObject, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    }
}

QWidget* CWnd::Detach() {
    // Read first, because Forget sets m_widget to null. Ownership passes to the caller with the
    // returned pointer.
    QWidget* widget = m_widget.data();
    Forget();
    return widget;
}

void CWnd::Forget() {
    // Another object may have attached to the same widget since; its address in the property must
    // then stay.
    if (m_widget && FromHandlePermanent(m_widget) == this) {
        m_widget->setProperty(kWindowObject, QVariant());
    }
    m_widget = nullptr;
    m_bOwn = false;
}

QWidget* CWnd::GetSafeHwnd() const {
    return m_widget.data();
}

// Removes only the way from the widget back to this object; m_widget and the ownership stay as
// they are.
void CWnd::Disclaim() {
    if (m_widget && FromHandlePermanent(m_widget) == this) {
        m_widget->setProperty(kWindowObject, QVariant());
    }
}

CWnd* CWnd::FromHandlePermanent(QWidget* pWidget) {
    if (pWidget == nullptr) {
        return nullptr;
    }
    const QVariant value = pWidget->property(kWindowObject);
    return value.isValid() ? reinterpret_cast<CWnd*>(value.value<quintptr>()) : nullptr;
}

int CWnd::GetDlgCtrlID() const {
    if (!m_widget) {
        return 0;
    }
    const QVariant value = m_widget->property(kControlId);
    return value.isValid() ? value.toInt() : 0;
}

void CWnd::SetDlgCtrlID(int nID) {
    if (m_widget) {
        SetDlgCtrlID(m_widget, nID);
    }
}

void CWnd::SetDlgCtrlID(QWidget* pWidget, int nID) {
    pWidget->setProperty(kControlId, nID);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    if (!m_widget) {
        return nullptr;
    }
    // Searches children at every depth, and the first match wins. Widgets without an id are passed
    // over, so asking for id 0 does not match them.
    for (QWidget* child : m_widget->findChildren<QWidget*>()) {
        const QVariant value = child->property(kControlId);
        if (!value.isValid() || value.toInt() != nID) {
            continue;
        }
        return ObjectOfChild(child);
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_widget) {
        return FALSE;
    }
    // Taken before the change, since the result tells whether the window was visible earlier.
    const BOOL wasVisible = m_widget->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        m_widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        m_widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        m_widget->showMaximized();
        break;
    case SW_RESTORE:
        m_widget->showNormal();
        break;
    default:
        m_widget->show();
        break;
    }
    return wasVisible;
}

bool CWnd::IsWindowVisible() const {
    return m_widget && m_widget->isVisible();
}

void CWnd::SetWindowText(const std::string& text) {
    if (!m_widget) {
        return;
    }
    const QString value = QString::fromStdString(text);
    // Controls show their text as a property of their own; windows in the title.
    const QByteArray property = m_widget->isWindow() ? QByteArray() : QByteArray("text");
    // setProperty would quietly add a property the widget does not declare, so the meta-object is
    // asked first. A line edit declares "text" and a combo box "currentText"; a child with neither
    // gets the window title.
    if (!property.isEmpty() && m_widget->metaObject()->indexOfProperty(property) >= 0) {
        m_widget->setProperty(property, value);
    } else if (m_widget->metaObject()->indexOfProperty("currentText") >= 0 &&
               !m_widget->isWindow()) {
        m_widget->setProperty("currentText", value);
    } else {
        m_widget->setWindowTitle(value);
    }
}

std::string CWnd::GetWindowText() const {
    if (!m_widget) {
        return {};
    }
    if (!m_widget->isWindow()) {
        // The first declared property wins; a plain text editor is found through "plainText".
        for (const char* property : {"text", "currentText", "plainText"}) {
            if (m_widget->metaObject()->indexOfProperty(property) >= 0) {
                return m_widget->property(property).toString().toStdString();
            }
        }
    }
    return m_widget->windowTitle().toStdString();
}

bool CWnd::IsWindowEnabled() const {
    return m_widget && m_widget->isEnabled();
}

CWnd* CWnd::SetFocus() {
    // Must be asked before the focus moves. It is null when the focused widget has no object
    // attached.
    CWnd* previous = GetFocus();
    if (m_widget) {
        m_widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

CWnd* CWnd::GetFocus() {
    return FromHandlePermanent(QApplication::focusWidget());
}

void CWnd::Invalidate(BOOL) {
    if (m_widget) {
        // Qt erases the background of every widget it paints.
        m_widget->update();
    }
}

void CWnd::UpdateWindow() {
    if (m_widget && m_widget->isVisible()) {
        // Paints at once, where the update() of Invalidate waits for the event loop.
        m_widget->repaint();
    }
}

CWnd* CWnd::GetParent() const {
    if (!m_widget) {
        return nullptr;
    }
    // Climbs past plain Qt containers that have no object of their own.
    for (QWidget* parent = m_widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (CWnd* wnd = FromHandlePermanent(parent)) {
            return wnd;
        }
    }
    return nullptr;
}

int CWnd::MessageBox(const std::string& text, const char* caption, UINT nType) {
    return AfxShowMessageBox(m_widget, text, caption != nullptr ? caption : "Error", nType);
}

void CWnd::GetWindowRect(CRect* pRect) const {
    if (!m_widget) {
        *pRect = CRect();
        return;
    }
    // Screen coordinates in both cases, with the frame included for a top-level window. Right and
    // bottom are computed from the size because QRect::right() is one less than left plus width: a
    // child at 100,50 sized 80 by 20 gives 100,50,180,70.
    QRect r;
    if (m_widget->isWindow()) {
        r = m_widget->frameGeometry();
    } else {
        r = QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
    }
    *pRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void CWnd::GetClientRect(CRect* pRect) const {
    *pRect = m_widget ? CRect(0, 0, m_widget->width(), m_widget->height()) : CRect();
}

CRect CWnd::GetChildRect() const {
    if (!m_widget) {
        return {};
    }
    // Relative to the parent widget, the same coordinates MoveWindow takes for a child.
    const QRect r = m_widget->geometry();
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (!m_widget) {
        return;
    }
    if (m_widget->isWindow()) {
        // The outer rectangle, frame and title bar included, also when the
        // window manager tells its frame only after the window is shown.
        COuterSize::Apply(*m_widget, QSize(nWidth, nHeight));
        m_widget->move(x, y);
    } else {
        m_widget->setGeometry(x, y, nWidth, nHeight);
    }
    if (bRepaint) {
        m_widget->update();
    }
}

void CWnd::MoveWindow(const CRect& rect, BOOL bRepaint) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    if (!m_widget) {
        return FALSE;
    }
    CRect current;
    // The current rectangle must be in the coordinates MoveWindow expects: screen for a window,
    // parent for a child. With SWP_NOMOVE, a child at 10,20 given the size 300 by 200 ends in
    // MoveWindow(10, 20, 300, 200).
    if (m_widget->isWindow()) {
        GetWindowRect(&current);
    } else {
        current = GetChildRect();
    }
    if (nFlags & SWP_NOMOVE) {
        x = current.left;
        y = current.top;
    }
    if (nFlags & SWP_NOSIZE) {
        cx = current.Width();
        cy = current.Height();
    }
    MoveWindow(x, y, cx, cy, TRUE);
    // wndTop is the only insertion point acted on; another one leaves the stacking order
    // unchanged.
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == &wndTop) {
        m_widget->raise();
    }
    // Showing wins when both flags are given.
    if (nFlags & SWP_SHOWWINDOW) {
        m_widget->show();
    } else if (nFlags & SWP_HIDEWINDOW) {
        m_widget->hide();
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_widget) {
        return FALSE;
    }
    // Deletes the widget whether or not it is owned. Detaching first leaves this object empty, so
    // a second call returns FALSE.
    QWidget* widget = Detach();
    delete widget;
    return TRUE;
}

void CWnd::SendCommand(UINT nID) {
    // Routing starts at this window's own OnCmdMsg, so a view also offers the command to its
    // document. The result is dropped: the caller does not learn whether a handler ran.
    OnCmdMsg(nID, CN_COMMAND, nullptr);
}
