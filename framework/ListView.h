#pragma once

#include "framework/ListCtrl.h"
#include "framework/View.h"

// A view that is a list control filling the frame's client area.
class CListView : public CView {
public:
    CListView() = default;

    CListCtrl& GetListCtrl() { return m_list; }
    const CListCtrl& GetListCtrl() const { return m_list; }

protected:
    HWND CreateViewWidget(HWND pParent, const CREATESTRUCT& cs) override;

private:
    CListCtrl m_list;
};
