#pragma once

#include "framework/CreateStruct.h"
#include "framework/Object.h"
#include "framework/Wnd.h"

class CDocument;
class CFrameWnd;

// A view: the window that shows a document inside a frame. Commands reach the
// view first, and from it the document.
class CView : public CWnd, public CObject {
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // Joins the view to its document (and leaves the earlier one).
    void SetDocument(CDocument* pDocument);
    CFrameWnd* GetParentFrame() const;

    // Window styles from the creation; list views read theirs from here.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the view's widget inside the frame. False when creation fails.
    BOOL Create(CFrameWnd* pFrame, UINT nID);
    DWORD GetStyle() const { return m_dwStyle; }

    // First showing, and each new or opened document: runs OnUpdate.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw() {}

    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;

protected:
    // Makes the widget that is the view. The plain view is an empty widget.
    virtual HWND CreateViewWidget(HWND pParent, const CREATESTRUCT& cs);

private:
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    DWORD m_dwStyle = 0;
};
