#include "framework/ListView.h"

#include <QTreeWidget>

QWidget* CListView::CreateViewWidget(QWidget* pParent, const CREATESTRUCT& cs) {
    QTreeWidget* list = CListCtrl::CreateReportList(pParent, cs.style);
    // The list control is the view's own window; both objects look at it.
    m_list.Attach(list, false);
    return list;
}
