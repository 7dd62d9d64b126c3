#pragma once

#include <string>

class CArchiveEngine;
class Console;

namespace cli {

// Reads a description as the Open command does: the piece names come from the
// file's own name. On failure one line naming the file has been said and
// false is returned.
bool ReadArchive(CArchiveEngine& engine, const std::string& path, Console& console);

} // namespace cli
