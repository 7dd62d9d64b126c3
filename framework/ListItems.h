#pragma once

#include <string>

class QAbstractItemModel;

// The strings of a combo box or a list box, read from the widget's item model:
// what both controls need to place a string in a sorted list and to search
// one. Indexes count from 0; -1 means none. A control without a widget has no
// model and an empty list.
class CListItems {
public:
    explicit CListItems(const QAbstractItemModel* pModel) : m_pModel(pModel) {}

    int GetCount() const;
    // The item's text; empty for an index outside the list.
    std::string GetText(int nIndex) const;
    // Where a sorted list puts text: after every item that sorts before it or
    // equal to it, ignoring case.
    int SortedPlace(const std::string& text) const;
    // The first item that begins with text, ignoring case: the search starts
    // at the item after nStartAfter, runs to the end, wraps round to the top
    // and tries nStartAfter itself last. A start outside the list (-1
    // included) searches from the top. -1 when no item matches.
    int FindPrefix(int nStartAfter, const std::string& text) const;

private:
    const QAbstractItemModel* m_pModel;
};
