/*
 * Links a view with its document and its frame and routes commands between them. SetDocument keeps
 * the document's own list of views in step with m_pDocument. Create must run before the view has a
 * widget or a parent frame to report.
 */
#include "framework/View.h"

#include "framework/Document.h"
#include "framework/FrameWnd.h"

// The frame and the document both refer to this view, so both links are undone here.
CView::~CView() {
    if (m_pFrame != nullptr && m_pFrame->GetActiveView() == this) {
        m_pFrame->SetActiveView(nullptr);
    }
    SetDocument(nullptr);
}

void CView::SetDocument(CDocument* pDocument) {
    if (m_pDocument == pDocument) {
        return;
    }
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
    m_pDocument = pDocument;
    if (pDocument != nullptr) {
        pDocument->AddView(this);
    }
}

CFrameWnd* CView::GetParentFrame() const {
    return m_pFrame;
}

BOOL CView::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CView::Create(CFrameWnd* pFrame, UINT nID) {
    CREATESTRUCT cs;
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    if (!PreCreateWindow(cs)) {
        return FALSE;
    }
    // Stored before the widget is made, so a CreateViewWidget override can already read GetStyle.
    m_dwStyle = cs.style;
    m_pFrame = pFrame;
    HWND widget = CreateViewWidget(pFrame->GetSafeHwnd(), cs);
    if (widget == nullptr) {
        return FALSE;
    }
    Attach(widget, true);
    SetDlgCtrlID(static_cast<int>(nID));
    return TRUE;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
    if (CWnd::OnCmdMsg(nID, nCode, pCmdUI)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI);
}
