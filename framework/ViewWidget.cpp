/*
 * Builds the default view widget as a child of the given parent.
 */
#include "framework/View.h"

#include <QWidget>

QWidget* CView::CreateViewWidget(QWidget* pParent, const CREATESTRUCT&) {
    return new QWidget(pParent);
}
