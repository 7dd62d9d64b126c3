#pragma once

#include "engine/ChecksumVerdict.h"
#include "engine/PieceSighting.h"
#include "engine/PieceTrouble.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EngineResult : int;

namespace engine {

// What a front end answers to a question of an unpack run.
enum class UnpackAnswer {
    Go,     // yes: do what was asked about (or look where the answer says)
    No,     // not this way: the run asks its next question
    Cancel, // the user ends the run: it is abandoned, as at a Cancel
    Fail,   // the front end cannot or will not ask: the run ends as a failure, told by Failed
    Lost,   // the piece is lost: it is rebuilt from the recovery data after the others
};

// How the search for one missing or bad piece has gone so far.
struct PieceSearch {
    std::vector<std::string> looked; // the folders it was looked for in, the archive's first
    bool damagedCopy = false;        // a copy of it was there but damaged
    bool unreadableCopy = false;     // a copy of it was there but could not be read
    std::size_t removableDisks = 0;  // the removable disks mounted when it was not on them
    std::string seenFolder;          // a copy seen on a removable volume, not taken, or ""
    std::string foundOnVolume;       // where a good copy was found on them, or ""
};

// Which piece the run is asking about, and why.
struct PieceProblem {
    std::uint32_t index = 0; // 0-based, in the piece list
    std::string name;        // as the piece list has it
    PieceTrouble trouble = PieceTrouble::None;
    std::string path;   // the copy that was looked at
    std::string reason; // what the engine or the system said of it
    PieceSearch search;
    // The archive has recovery data: the piece may be given up as lost (Lost).
    bool recoverable = false;
};

// After the last piece, when lost pieces are to be rebuilt and the recovery
// volumes found so far are too few.
struct RecoveryProblem {
    std::vector<std::string> lost;   // the lost pieces' names, in order
    std::size_t slicesFound = 0;     // recovery slices found (one per recovery volume)
    std::vector<std::string> looked; // the folders looked in
};

// Why an unpack run ended before its end: the engine's result (CreateFailed,
// NoMemory, LengthMismatch, ChecksumFileUnusable, OverwritesArchive,
// PieceDamaged into standard output, ...; OpenFailed when nobody could say
// where the piece is), the piece it happened at, and whether it came from the
// run's beginning.
struct UnpackFailure {
    EngineResult result;
    bool atBegin = false;
    PieceProblem piece;
};

// The questions an unpack run asks and the reports it gives, answered by a
// front end in its own words (the window with its boxes and dialogs, the
// command line with its prompts and messages).
class UnpackQuestions {
public:
    virtual ~UnpackQuestions() = default;

    // A step that moves data (opening the output, joining a piece): the
    // window runs it on its background step, the command line in place.
    virtual EngineResult Join(const std::function<EngineResult()>& step) = 0;
    // A look through the removable volumes for a missing piece.
    virtual PieceSighting Look(const std::function<PieceSighting()>& search) { return search(); }

    // The checksum file beside the description cannot prove the pieces:
    // join them without it (Go)?
    virtual UnpackAnswer JoinUnchecked(const ChecksumVerdict& verdict) = 0;
    // The piece's length breaks the length rule: join it all the same (Go)?
    virtual UnpackAnswer JoinDespiteLength(const PieceProblem& problem) = 0;
    // The folder the user named would have the output take a piece's name
    // there: ask for another folder (Go)?
    virtual UnpackAnswer OutputTakesPieceName(const PieceProblem& problem) = 0;
    // A copy of the missing piece was seen on a removable volume and nothing
    // proves it this archive's: take it (Go), or ask where the piece is (No)?
    virtual UnpackAnswer TakeSeenCopy(const PieceProblem& problem) = 0;
    // Where is the piece? Go with the folder to look in.
    virtual UnpackAnswer WhereIsPiece(const PieceProblem& problem, std::string& folder) = 0;
    // Where are the recovery volumes? Go with the folder to look in.
    virtual UnpackAnswer WhereIsRecovery(const RecoveryProblem& problem, std::string& folder) {
        (void)problem;
        (void)folder;
        return UnpackAnswer::Fail;
    }

    // Reports, in the order they happen.
    virtual void Begun() {}
    // After each attempt: the pieces joined so far; stepped when the attempt
    // joined a piece after the first call.
    virtual void Progress(bool stepped) = 0;
    // A copy of the piece was bad or could not be opened, before the run asks
    // where another is (Missing pieces included).
    virtual void PieceTroubled(const PieceProblem& problem) = 0;
    // A good copy was joined in place of a damaged one, from path.
    virtual void JoinedInPlace(const std::string& path) = 0;
    // What the look through the removable volumes found; asReplacement: the
    // piece taken there replaces a damaged copy.
    virtual void Sighted(const PieceProblem& problem, const PieceSighting& sighting,
                         bool asReplacement) = 0;
    // The recovery volumes could not rebuild the lost pieces (or too few were
    // found and nobody could be asked); why says what is missing.
    virtual void RebuildFailed(const std::string& why) { (void)why; }
    // The lost pieces are being rebuilt into their places in output, from
    // the recovery data and the pieces joined there (read back, not copied:
    // no more room is taken than the output's own).
    virtual void Rebuilding(const std::vector<std::string>& lost, const std::string& output) {
        (void)lost;
        (void)output;
    }
    virtual void Failed(const UnpackFailure& failure) = 0;
};

} // namespace engine
