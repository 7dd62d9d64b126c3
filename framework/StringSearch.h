#pragma once

#include <string>
#include <vector>

// The search of a combo box or list box for a string that begins with a text,
// ignoring case: it starts at the item after startAfter, runs to the end,
// wraps round to the top and tries startAfter itself last. A start outside the
// list (-1 included) searches from the top. Returns the index found or -1.
int FindStringPrefix(const std::vector<std::string>& items, int startAfter,
                     const std::string& text);
