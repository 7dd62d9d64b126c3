#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/PieceTrouble.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What was wrong with one copy of a piece that verify looked at.
struct CopyTrouble {
    std::string path;
    // Unreadable, WrongLength, ChangedWhileRead or DoesNotMatch.
    PieceTrouble trouble = PieceTrouble::None;
    std::string reason; // Unreadable: the system's reason
    // WrongLength: how its length breaks the rule, and the lengths it was held to.
    CArchiveEngine::PieceLength judged = CArchiveEngine::PieceLength::Fits;
    std::uint64_t length = 0;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> second;
    // ChangedWhileRead: it ended after got bytes of its length (else its
    // length changed while it was read).
    std::optional<std::uint64_t> endedAfter;
};

// What verify found of one piece: the trouble of the first copy found (None
// when a good copy was found, Missing when no copy was), the good copy, and
// every bad copy looked at, in the order of the places.
struct PieceFinding {
    std::uint32_t index = 0;
    PieceTrouble trouble = PieceTrouble::Missing;
    std::string goodPath;
    std::size_t goodPlace = 0; // 0: beside the description
    std::vector<CopyTrouble> badCopies;
};

// The reports of a verify run, given by a front end in its own words.
class VerifyReports {
public:
    virtual ~VerifyReports() = default;
    // While a copy is read: the piece, and the bytes read so far in the run.
    virtual void Progress(std::uint32_t index, std::uint64_t bytesRead) = 0;
    virtual void Checked(const PieceFinding& finding) = 0;
};

} // namespace engine
