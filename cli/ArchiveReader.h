#pragma once

#include <string>
#include <vector>

class CArchiveEngine;
class Console;

namespace cli {

// Reads a description as the Open command does: the piece names come from the
// file's own name. On failure the engine's box, or a message of our own for an
// empty file, has been shown and false is returned.
bool ReadArchive(CArchiveEngine& engine, const std::string& path, Console& console);

// The checksum file beside a description that has been read, judged as the
// unpack run judges it: used only when it is whole and this archive's.
struct ChecksumFileState {
    std::string path;                 // the description's path with ".sha256" added
    bool present = false;             // something has that name
    std::vector<std::string> digests; // the pieces', then the whole file's; empty when not used
    std::string problem;              // why a file that is there is not used, or ""
};
ChecksumFileState ReadChecksumFile(const CArchiveEngine& engine,
                                   const std::string& descriptionPath);

} // namespace cli
