/*
 * Searches a list circularly for an item with a given beginning, comparing byte by byte without
 * regard to case.
 */
#include "framework/StringSearch.h"

#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& item, const std::string& prefix) {
    if (prefix.size() > item.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 0x7F can be.
        const auto a = static_cast<unsigned char>(item[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

} // namespace

int FindStringPrefix(const std::vector<std::string>& items, int startAfter,
                     const std::string& text) {
    const int count = static_cast<int>(items.size());
    if (startAfter < 0 || startAfter >= count) {
        startAfter = count - 1; // the search then begins at item 0
    }
    for (int step = 1; step <= count; ++step) {
        // With 4 items and startAfter 2 the order is 3, 0, 1, 2. An empty text matches the first
        // item tried; an empty list skips the loop.
        const int index = (startAfter + step) % count;
        if (StartsWithNoCase(items[static_cast<std::size_t>(index)], text)) {
            return index;
        }
    }
    return -1;
}
