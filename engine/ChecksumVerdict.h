#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the checksum file beside a description is worth to a run that checks
// the pieces against it. Unpack, verify and list all ask this one judge, so
// that a file one of them trusts is never set aside by another.
class ChecksumVerdict {
public:
    enum class State {
        Absent,   // nothing has its name
        Usable,   // every piece has its line
        Unusable, // something is there, but it cannot prove the pieces (problem says why)
    };
    enum class Problem {
        None,
        NotAFile,       // a folder, FIFO, device or socket has its name
        Unreadable,     // it cannot be opened or read
        TooLong,        // far longer than any checksum file of this archive
        BadLine,        // a line sha256sum would not read either
        NoLines,        // not one checksum line
        ForeignName,    // a line for a file that is neither a piece nor the stored name
        RepeatedName,   // two lines for one piece
        MissingPiece,   // no line for a piece the description records
        CountDisagrees, // lines for pieces 1 to M, the description records N: one of them is not
                        // this archive's
    };

    // Judges the file at path against the piece names a description gives
    // (in order: photos.001, photos.002, ...) and its stored name. The lines
    // may come in any order; the whole file's is the one under the stored
    // name (the last, as this program writes it), and may be left out.
    static ChecksumVerdict Judge(const std::string& path, const std::vector<std::string>& pieces,
                                 const std::string& storedName);

    State state = State::Absent;
    Problem problem = Problem::None;
    std::string path;
    // Unusable: what is wrong, to follow the file's name ("holds a line that
    // is not a checksum line (line 3)").
    std::string reason;
    // Usable: one digest for each piece, in the pieces' order.
    std::vector<std::string> pieceDigests;
    // Usable: the whole file's, when the file has that line.
    std::optional<std::string> wholeDigest;
    // CountDisagrees: how many pieces the lines are for.
    std::size_t listedPieces = 0;
};

} // namespace engine
