#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's arguments from its wide command line, split by the rules
// the system's own CommandLineToArgvW follows (which would load shell32 at
// every start): the program's name runs to the next quote when it starts
// with one, else to the first space or tab; then 2n backslashes before a
// quote give n and the quote opens or closes a quoted part, 2n+1 give n and
// a quote; other backslashes are kept; inside a quoted part, a quote doubled
// is one quote and ends the part, and three quotes in a row are one quote.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);
