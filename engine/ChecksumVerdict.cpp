/*
 * Decides whether the checksum file beside a description can vouch for every piece, and hands back
 * the digests when it can. The path is checked for kind, opened, measured against a size limit and
 * read whole before ChecksumFile::Parse splits it into lines. Each line is then filed as the whole
 * file's or under its piece number, and the numbers are compared with the pieces of the
 * description. The first problem found ends the run of checks and is the one reported.
 */
#include "engine/ChecksumVerdict.h"

#include "engine/ChecksumFile.h"
#include "engine/PieceNames.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace engine {

namespace {

// A checksum file of this archive has a line of at most this many bytes for
// each piece and one for the whole file; comments may add to it, but not
// without end.
constexpr std::uint64_t kMaxLineBytes = 1024;
constexpr std::uint64_t kCommentBytes = 64 * 1024;

// The number of a name of the form the pieces take (base, then at least three
// digits), or 0.
std::uint32_t PieceNumberOf(const std::string& name, const std::string& base) {
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) {
        return 0;
    }
    const std::string digits = name.substr(base.size());
    // The cap of five digits keeps std::stoul within range however long the name is.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const auto number = static_cast<std::uint32_t>(std::stoul(digits));
    // Formatting the number again must give the same digits, so each piece has a single spelling:
    // with base "photos.", "photos.001" gives 1 while "photos.1" gives 0.
    return number > 0 && FormatPieceNumber(number) == digits ? number : 0;
}

std::string Pieces(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " piece" : " pieces");
}

} // namespace

ChecksumVerdict ChecksumVerdict::Judge(const std::string& path,
                                       const std::vector<std::string>& pieces,
                                       const std::string& storedName) {
    ChecksumVerdict verdict;
    verdict.path = path;
    std::string what;
    const platform::EntryKind kind = platform::KindOfEntry(path, &what);
    if (kind == platform::EntryKind::Missing) {
        return verdict;
    }
    // Set ahead of the checks so that each refusal below carries it; only passing them all turns
    // it into Usable.
    verdict.state = State::Unusable;
    const auto refuse = [&](Problem problem, std::string reason) {
        verdict.problem = problem;
        verdict.reason = std::move(reason);
        return verdict;
    };
    if (kind == platform::EntryKind::Other) {
        return refuse(Problem::NotAFile,
                      "is not a regular file (" + (what.empty() ? "a special file" : what) + ")");
    }
    // Opening never waits on a FIFO, and refuses one put there since.
    platform::File file;
    std::string text;
    if (!file.Open(path)) {
        return refuse(Problem::Unreadable, "cannot be read (" + file.FailureReason() + ")");
    }
    try {
        const std::uint64_t length = file.GetLength();
        // Checked before the text is allocated, so a huge file costs no memory. For 3 pieces the
        // limit is 4 * 1024 + 65536 = 69632 bytes.
        if (length > (std::uint64_t{pieces.size()} + 1) * kMaxLineBytes + kCommentBytes) {
            return refuse(Problem::TooLong, "is far longer than the lines of " +
                                                Pieces(pieces.size()) + " and the whole file");
        }
        text.resize(length);
        // Trimmed to the count Read returns, or zero bytes left from the first resize would be
        // parsed as text.
        text.resize(file.Read(text.data(), text.size()));
        file.Close();
    } catch (const platform::FileError& error) {
        return refuse(Problem::Unreadable, "cannot be read (" + error.Reason() + ")");
    }
    std::size_t badLine = 0;
    auto lines = ChecksumFile::Parse(text, &badLine);
    if (!lines) {
        return refuse(Problem::BadLine, "holds a line that is not a checksum line (line " +
                                            std::to_string(badLine) + ")");
    }
    // Reached by an empty file and by one with nothing but comments and empty lines.
    if (lines->empty()) {
        return refuse(Problem::NoLines, "holds no checksum line");
    }
    // Dropping three characters relies on the first piece ending in a three-digit number:
    // "photos.001" gives "photos.".
    const std::string base =
        pieces.empty() ? std::string() : pieces[0].substr(0, pieces[0].size() - 3);
    // The whole file's line is the one under the stored name; a stored name of
    // a piece's form is taken as that only as the last of one line too many.
    const bool storedIsPieceName = PieceNumberOf(storedName, base) != 0;
    std::map<std::uint32_t, std::string> digests;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const ChecksumFile::Line& line = (*lines)[i];
        // With 3 pieces and the stored name "photos.002", the second line counts as piece 2, and
        // only a fourth and last line of that name is the whole file's.
        if (line.name == storedName &&
            (!storedIsPieceName || (i + 1 == lines->size() && i == pieces.size()))) {
            if (verdict.wholeDigest) {
                return refuse(Problem::RepeatedName, "has two lines for " + line.name);
            }
            verdict.wholeDigest = line.digest;
            continue;
        }
        const std::uint32_t number = PieceNumberOf(line.name, base);
        if (number == 0) {
            return refuse(Problem::ForeignName,
                          "has a line for " + line.name +
                              ", which is neither a piece of this archive nor its stored name " +
                              storedName);
        }
        // A second line for a piece is refused even when both digests agree.
        if (!digests.emplace(number, line.digest).second) {
            return refuse(Problem::RepeatedName, "has two lines for " + line.name);
        }
    }
    const std::uint32_t highest = digests.empty() ? 0 : digests.rbegin()->first;
    // The keys are distinct and start at 1 or above, so a highest key equal to their count means 1
    // to highest without a gap. Lines for 1, 2, 3 against 5 pieces stop here; lines for 1, 2, 4 go
    // on and are refused for missing piece 3.
    if (highest == digests.size() && highest != pieces.size()) {
        verdict.listedPieces = highest;
        return refuse(Problem::CountDisagrees,
                      "has lines for " + Pieces(highest) + ", but the description records " +
                          Pieces(pieces.size()) +
                          ": the description is damaged or not this archive's");
    }
    for (std::uint32_t k = 1; k <= pieces.size(); ++k) {
        if (digests.count(k) == 0) {
            return refuse(Problem::MissingPiece, "has no line for piece " + pieces[k - 1]);
        }
    }
    // Only numbers with a gap past the last piece get this far, such as 1, 2, 3 and 5 for 3
    // pieces.
    if (highest > pieces.size()) {
        return refuse(Problem::ForeignName, "has a line for " + base + FormatPieceNumber(highest) +
                                                ", but the description records only " +
                                                Pieces(pieces.size()));
    }
    verdict.state = State::Usable;
    // The map holds exactly the keys 1 to the piece count by now and iterates in ascending order,
    // so entry k - 1 belongs to piece k whatever the order of the lines.
    for (const auto& entry : digests) {
        verdict.pieceDigests.push_back(entry.second);
    }
    return verdict;
}

} // namespace engine
