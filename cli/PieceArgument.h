#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Console;

namespace cli {

// A path whose name is a piece's: something, a full stop and a number of at
// least three digits as pieces are numbered (photos.001, photos.1000).
struct PieceArgument {
    std::string folder; // as FolderOf gives it: "." for a bare name
    std::string base;   // "photos.", the full stop kept
    std::uint32_t number = 0;

    // The description the pieces' names come from: photos.vsk beside them.
    std::string DescriptionName() const { return base + "vsk"; }
};
std::optional<PieceArgument> ReadPieceArgument(const std::string& path);

// The description to read for what was named where one is expected: the path
// itself, unless it names a piece rather than a description (unpack
// photos.001); then the description beside it, photos.vsk, or one whose name
// differs from that only in case. nullopt when there is none; which was
// looked for has been said.
std::optional<std::string> DescriptionForArgument(const std::string& path, Console& console);

} // namespace cli
