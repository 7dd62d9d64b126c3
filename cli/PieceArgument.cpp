/*
 * Turns a path given where a description is expected into the path of the description to read.
 * DescriptionForArgument has ReadPieceArgument judge the name alone, then looks at the first bytes
 * of the file; only a path that passes as a piece on both counts is exchanged for the .vsk name in
 * the same folder, and the user is told of the exchange.
 */
#include "cli/PieceArgument.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/PieceNames.h"
#include "platform/CaseBlindNames.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstring>

namespace cli {

namespace {

// True when the file at path begins as a description does, in either form.
bool LooksLikeDescription(const std::string& path) {
    platform::File file;
    if (!file.Open(path)) {
        return false;
    }
    char head[8] = {};
    // The count read guards both comparisons: a file of 4 to 7 bytes can match only the shorter
    // mark, an empty one neither.
    const std::size_t got = file.Read(head, sizeof head);
    return (got >= 4 && std::memcmp(head, "VESK", 4) == 0) ||
           (got == 8 && std::memcmp(head, "TEXTVESK", 8) == 0);
}

} // namespace

std::optional<PieceArgument> ReadPieceArgument(const std::string& path) {
    const std::string name = platform::FileNameOf(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(dot + 1);
    // Writing the number out again and comparing is what refuses 01: it parses as 1, which is
    // written 001. The range tests come first, so the cast to 32 bits only sees 1 to kMaxPieces.
    const auto number = engine::ParseDigitsOnly(digits);
    // As the pieces are named: 001 and 1000, never 01 or 0001.
    if (!number || *number == 0 || *number > CArchiveEngine::kMaxPieces ||
        engine::FormatPieceNumber(static_cast<std::uint32_t>(*number)) != digits) {
        return std::nullopt;
    }
    return PieceArgument{platform::FolderOf(path), name.substr(0, dot + 1),
                         static_cast<std::uint32_t>(*number)};
}

std::optional<std::string> DescriptionForArgument(const std::string& path, Console& console) {
    const auto piece = ReadPieceArgument(path);
    // A description may itself be named like a piece, and then its content outweighs its name. A
    // file that cannot be opened counts as a piece, so photos.001 need not be there for photos.vsk
    // to be found.
    if (!piece || LooksLikeDescription(path)) {
        return path;
    }
    // A bare name has "." as its folder, which the user did not type, so it is kept out of the
    // messages and the result.
    const bool bare = platform::LastSeparator(path) == std::string::npos;
    const std::string exact = bare ? piece->DescriptionName()
                                   : platform::JoinPath(piece->folder, piece->DescriptionName());
    const std::string found = platform::PathIgnoringCase(piece->folder, piece->DescriptionName());
    if (platform::KindOfEntry(found) == platform::EntryKind::Missing) {
        console.Error(Printable(path) + ": a piece, and its description " + Printable(exact) +
                      " is not beside it; vesk-cli describe " + Printable(path) +
                      " writes one from the pieces.");
        return std::nullopt;
    }
    // Named as the user named the piece: photos.vsk for photos.001.
    const std::string description = bare ? platform::FileNameOf(found) : found;
    console.Note(Printable(path) + " is a piece; reading its description " +
                 Printable(description) + ".");
    return description;
}

} // namespace cli
