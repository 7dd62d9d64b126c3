#pragma once

#include <string>

namespace cli {

// The name without its last extension; a full stop that is the first character does not count.
std::string StemOf(const std::string& name);

bool IsDirectory(const std::string& path);

// True when the path ends in a separator, so that it can only name a folder.
bool EndsWithSeparator(const std::string& path);
// The path without separators at its end (a root stays the root: "/", "A:\\").
std::string WithoutTrailingSeparators(const std::string& path);
// For an -o that ends in a separator: "" when it names a folder, otherwise
// what is wrong ("does not exist", "is not a folder").
std::string FolderProblem(const std::string& path);

// The text with control characters shown as '?', so that a name read from a
// file cannot move the cursor or start a new line of output.
std::string Printable(const std::string& text);

} // namespace cli
