#pragma once

#include "engine/UnpackQuestions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CArchiveEngine;
namespace recovery {
class Par2SetReader;
}

namespace engine {

// One unpack run: drives the engine through BeginUnpack and UnpackNextPiece,
// decides after each result what comes next (a question, another place to
// look for a piece, the end) and gives up what the run began when it does not
// finish. The front end answers its questions (UnpackQuestions) in its own
// words and runs each step that moves data.
//
// After a missing or bad piece the places are tried in this order: the
// further folders of the plan, one after the other; the removable volumes
// (joined from at once when a checksum file proves the copy, else a copy
// seen there is offered); then the user is asked. Another way to a piece
// (rebuilding it from recovery data, say) is one more arm of NextPlace.
class UnpackRun {
public:
    // How the run ended; the numbers are those the window's command has always used.
    enum class Outcome : int { Unpacked = 0, Cancelled = 1, Failed = 2 };
    // What the run does with the removable volumes for a missing piece.
    enum class Volumes {
        SightWhenAsking, // look before each question, and propose a copy seen there
        JoinOnce,        // once a piece: join a proven copy, or note one seen for TakeSeenCopy
    };
    struct Plan {
        std::string output;                // the file to create; "" into standard output
        bool toStandardOutput = false;     // nothing joined can be taken back
        std::vector<std::string> fromDirs; // tried in turn for a missing piece
        Volumes volumes = Volumes::SightWhenAsking;
    };
    // What the checksums proved of a finished run.
    enum class Checked {
        AllPiecesMatch,   // every piece matched its line: every byte of the output is proven
        UnusableSetAside, // the checksum file could not be used and was set aside
        UsableNotAsked,   // a usable checksum file was not asked (the user said so)
        NoChecksumFile,
    };

    UnpackRun(CArchiveEngine& engine, UnpackQuestions& questions, Plan plan);

    // Runs to the end. A platform::FileError of a step is thrown on; the
    // caller then gives the run up (CArchiveEngine::AbandonRun).
    Outcome Run();
    // After Unpacked.
    Checked WhatWasChecked() const;

private:
    EngineResult Begin();
    EngineResult Next();
    EngineResult JoinFromVolumes();
    // Looks on the removable volumes for a missing piece before the question.
    void SightMissingPiece();
    // The answer to the last result; nullopt when the run goes on with m_result.
    std::optional<Outcome> Answer(bool fromBegin);
    std::optional<Outcome> AfterUnusableChecksums();
    std::optional<Outcome> AfterDamaged();
    std::optional<Outcome> AfterOpenFailed();
    std::optional<Outcome> AfterOutputTakesName();
    std::optional<Outcome> AfterLengthMismatch();
    // Chooses where the piece is looked for next and tries it there.
    std::optional<Outcome> NextPlace();
    // Starts the search afresh when another piece is missing.
    void LookingFor();
    void TryIn(const std::string& folder, bool named);
    PieceProblem ProblemAt(std::uint32_t index) const;
    // Recovery (UnpackRebuild.cpp): the archive has a recovery set beside
    // its description; the piece looked for is given up as lost; after the
    // last piece the lost ones are rebuilt into the output.
    bool HasRecoveryData() const;
    std::optional<Outcome> LosePiece();
    std::optional<Outcome> RebuildLost();
    // The recovery volumes looked for, and asked for while too few are
    // found; found: the set as read at the end.
    std::optional<Outcome> FindEnoughRecovery(const std::string& setName,
                                              const std::vector<std::string>& lostNames,
                                              recovery::Par2SetReader& found);
    // The lost pieces rebuilt from set and the pieces joined, read back
    // from the output, each straight into its place there.
    void RebuildInPlace(const recovery::Par2SetReader& set);
    // The recovery set's files in the archive's folder, the plan's and on
    // the removable volumes, and the ones in extra.
    std::vector<std::string> RecoveryFolders() const;
    Outcome Fail(UnpackFailure failure);
    Outcome Fail(bool atBegin = false);
    Outcome End(Outcome outcome);

    CArchiveEngine& m_engine;
    UnpackQuestions& m_questions;
    Plan m_plan;
    EngineResult m_result;
    PieceSearch m_search;
    std::uint32_t m_missingIndex = UINT32_MAX;
    std::size_t m_nextFrom = 0;     // the next of the plan's folders for the missing piece
    bool m_volumesSearched = false; // the removable volumes were looked at for it
    bool m_seenOffered = false;     // the copy seen there was offered
    std::string m_place;            // the last folder it was looked for in
    bool m_namedPlace = false;      // that folder was named by the user
    std::uint32_t m_replacedIndex = UINT32_MAX; // the piece a copy of which was damaged last
    std::string m_attemptDir;          // the folder the last attempt was told ("" the archive's)
    bool m_recoverable = false;        // the archive has recovery data
    std::vector<std::uint32_t> m_lost; // the pieces given up as lost, in order
    std::vector<std::string> m_recoveryDirs; // folders the user named for recovery volumes
};

} // namespace engine
