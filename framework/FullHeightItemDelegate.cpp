/*
 * Widens Qt's default row height by the larger of two overshoots, measured on sample accented
 * capitals and descenders.
 */
#include "framework/FullHeightItemDelegate.h"

#include <QFontMetrics>

#include <algorithm>

int CFullHeightItemDelegate::Overshoot(const QFont& font) {
    const QFontMetrics metrics(font);
    const QRect above = metrics.boundingRect(QString::fromUtf8("ÅÄÖÜÉÈÊÎÔÑ"));
    const QRect below = metrics.boundingRect(QString::fromUtf8("gjpqyÇ"));
    // Relative to the baseline: the top is negative, the bottom the last row of ink.
    const int top = -above.top() - metrics.ascent();
    // QRect's bottom is inclusive, so ink ending at 4 takes 5 rows; with a descent of 4 that
    // leaves 1.
    const int bottom = below.bottom() + 1 - metrics.descent();
    return std::max({0, top, bottom});
}

QSize CFullHeightItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(size.height() + 2 * Overshoot(option.font));
    return size;
}
