#pragma once

#include <QStyledItemDelegate>

// Draws list rows as Qt's own delegate does, in rows tall enough for
// everything the font draws: the marks above capital letters (the dots of
// "Ü", the ring of "Å") reach above the font's ascent in common faces, and a
// row only as tall as ascent plus descent cuts them off. The text stays
// centred, so the row grows by the overshoot at both edges.
class CFullHeightItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What the font draws above its ascent or below its descent, whichever is more.
    static int Overshoot(const QFont& font);
};
