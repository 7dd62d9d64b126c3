/*
 * Turns the XPM text found by number into Qt images; an unknown id gives a null pixmap or an icon
 * without pixmaps.
 */
#include "framework/ResourceTable.h"

#include <QIcon>
#include <QPixmap>

// The table's images as Qt draws them.
QPixmap CResourceTable::LoadBitmap(UINT id) const {
    XpmImage xpm = FindBitmap(id);
    return xpm == nullptr ? QPixmap() : QPixmap(xpm);
}

QIcon CResourceTable::LoadIcon(UINT id) const {
    QIcon icon;
    if (const IconResource* res = FindIcon(id)) {
        for (XpmImage xpm : res->images) {
            icon.addPixmap(QPixmap(xpm));
        }
    }
    return icon;
}
