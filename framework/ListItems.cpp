/*
 * Reads and searches the first column of an item model, with a null model acting as an empty list.
 * It changes nothing itself: SortedPlace only reports where a text belongs.
 */
#include "framework/ListItems.h"

#include <QAbstractItemModel>
#include <QString>

#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& item, const std::string& prefix) {
    if (prefix.size() > item.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be.
        const auto a = static_cast<unsigned char>(item[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

} // namespace

int CListItems::GetCount() const {
    return m_pModel != nullptr ? m_pModel->rowCount() : 0;
}

std::string CListItems::GetText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        return {};
    }
    return m_pModel->index(nIndex, 0).data(Qt::DisplayRole).toString().toStdString();
}

// Passes over equal texts, so a duplicate lands after the existing ones: "b" into a, B, c gives 2.
int CListItems::SortedPlace(const std::string& text) const {
    const QString value = QString::fromStdString(text);
    const int count = GetCount();
    int index = 0;
    while (index < count &&
           QString::compare(m_pModel->index(index, 0).data(Qt::DisplayRole).toString(), value,
                            Qt::CaseInsensitive) <= 0) {
        ++index;
    }
    return index;
}

// Wraps round and tests the starting item last: with 5 items, starting after 3 tries 4, 0, 1, 2,
// 3. An empty list skips the loop, so the remainder never divides by zero.
int CListItems::FindPrefix(int nStartAfter, const std::string& text) const {
    const int count = GetCount();
    if (nStartAfter < 0 || nStartAfter >= count) {
        nStartAfter = count - 1; // the search then begins at item 0
    }
    for (int step = 1; step <= count; ++step) {
        const int index = (nStartAfter + step) % count;
        if (StartsWithNoCase(GetText(index), text)) {
            return index;
        }
    }
    return -1;
}
