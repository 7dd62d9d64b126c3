/*
 * Drives an unpack as a loop over one stored result: a step leaves its result in m_result, and
 * Answer either ends the run or replaces that result by taking another step. A piece that is
 * missing or damaged goes through LookingFor, which holds the search state for that piece, and
 * NextPlace, which picks one more place per call. The engine's fields carry the current piece, the
 * folder to look in and the trouble met, so they are set before a step and read after it. Endings
 * other than success pass through End, which abandons what was begun.
 */
#include "engine/UnpackRun.h"

#include "engine/ArchiveEngine.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <utility>

namespace engine {

UnpackRun::UnpackRun(CArchiveEngine& engine, UnpackQuestions& questions, Plan plan)
    : m_engine(engine), m_questions(questions), m_plan(std::move(plan)),
      m_result(EngineResult::Ok) {}

// Begun is reported whatever the result was, and a second time when the run begins again without
// the checksum file.
EngineResult UnpackRun::Begin() {
    const EngineResult result = m_questions.Join([this] {
        return m_plan.toStandardOutput ? m_engine.BeginUnpackToStandardOutput()
                                       : m_engine.BeginUnpack(m_plan.output);
    });
    m_questions.Begun();
    return result;
}

EngineResult UnpackRun::Next() {
    // Kept before the step so that AfterLengthMismatch can point the engine at the very copy that
    // was just looked at.
    m_attemptDir = m_engine.m_strNextPieceDir;
    return m_questions.Join([this] { return m_engine.UnpackNextPiece(); });
}

UnpackRun::Outcome UnpackRun::Run() {
    m_result = Begin();
    // Into a file only: what went into standard output has no place to come back to.
    m_recoverable = !m_plan.toStandardOutput && HasRecoveryData();
    bool fromBegin = true;
    for (;;) {
        const bool joined =
            m_result == EngineResult::NextPiece || m_result == EngineResult::Finished;
        // The only piece, joined at the beginning, adds no steps: the bar
        // goes to its end at once.
        m_questions.Progress(m_result == EngineResult::NextPiece || (joined && !fromBegin));
        // m_replacedIndex is UINT32_MAX while no damaged copy is being replaced, so the test then
        // fails by itself. With piece 4 damaged it holds 4, and the report waits until the
        // engine's index is 5 or more.
        if (joined && m_replacedIndex < m_engine.m_nPieceIndex) {
            m_questions.JoinedInPlace(
                platform::JoinPath(m_place, m_engine.m_pieces[m_replacedIndex]));
            m_replacedIndex = UINT32_MAX;
        }
        const bool begun = fromBegin;
        // An unusable checksum file is answered by beginning again, so the result seen in the next
        // round is once more one of a beginning.
        fromBegin = m_result == EngineResult::ChecksumFileUnusable;
        if (const std::optional<Outcome> end = Answer(begun)) {
            return *end;
        }
    }
}

// An empty return means m_result already holds a fresh result for the loop to answer. fromBegin
// matters only to the failures told by the default arm.
std::optional<UnpackRun::Outcome> UnpackRun::Answer(bool fromBegin) {
    switch (m_result) {
    case EngineResult::Finished:
        // RebuildLost empties m_lost before it calls Answer again, so a second Finished ends the
        // run here instead of rebuilding twice.
        if (!m_lost.empty()) {
            return RebuildLost();
        }
        return Outcome::Unpacked;
    case EngineResult::NextPiece:
        m_result = Next();
        return std::nullopt;
    case EngineResult::ChecksumFileUnusable:
        return AfterUnusableChecksums();
    case EngineResult::PieceDamaged:
        return AfterDamaged();
    case EngineResult::OpenFailed:
        return AfterOpenFailed();
    case EngineResult::OverwritesArchive:
        return AfterOutputTakesName();
    case EngineResult::LengthMismatch:
        return AfterLengthMismatch();
    case EngineResult::Stopped:
        // The user asked to stop: the run ends as at a Cancel.
        return End(Outcome::Cancelled);
    default:
        return Fail(fromBegin);
    }
}

std::optional<UnpackRun::Outcome> UnpackRun::AfterUnusableChecksums() {
    // Nothing was created: the user says whether to go on without it.
    switch (m_questions.JoinUnchecked(m_engine.m_checksumVerdict)) {
    case UnpackAnswer::Go:
        // Must be set before Begin, which would otherwise meet the same checksum file under the
        // same conditions and ask again.
        m_engine.m_bJoinUnchecked = 1;
        m_result = Begin();
        return std::nullopt;
    case UnpackAnswer::Fail:
        return Fail(true);
    default:
        return End(Outcome::Cancelled);
    }
}

std::optional<UnpackRun::Outcome> UnpackRun::AfterDamaged() {
    if (m_plan.toStandardOutput) {
        return Fail(); // what went out cannot be taken back
    }
    // The output was cut back to where the piece began: another copy of it
    // is joined in its place.
    LookingFor();
    // Set only after LookingFor, which replaces m_search when the piece is a new one and would
    // wipe the mark.
    m_search.damagedCopy = true;
    m_replacedIndex = m_engine.m_nPieceIndex;
    m_questions.PieceTroubled(ProblemAt(m_engine.m_nPieceIndex));
    return NextPlace();
}

std::optional<UnpackRun::Outcome> UnpackRun::AfterOpenFailed() {
    LookingFor();
    if (m_engine.m_pieceTrouble == PieceTrouble::Unreadable) {
        m_search.unreadableCopy = true;
    }
    m_questions.PieceTroubled(ProblemAt(m_engine.m_nPieceIndex));
    return NextPlace();
}

std::optional<UnpackRun::Outcome> UnpackRun::AfterOutputTakesName() {
    // Only a folder the user named can be named again.
    if (m_plan.toStandardOutput || !m_namedPlace ||
        m_questions.OutputTakesPieceName(ProblemAt(m_engine.m_nPieceIndex)) != UnpackAnswer::Go) {
        return Fail();
    }
    return NextPlace();
}

std::optional<UnpackRun::Outcome> UnpackRun::AfterLengthMismatch() {
    switch (m_questions.JoinDespiteLength(ProblemAt(m_engine.m_nPieceIndex))) {
    case UnpackAnswer::Go:
        // One answer for this piece only, and for the copy just looked at.
        m_engine.m_bIgnoreLengths = 1;
        m_engine.m_strNextPieceDir = m_attemptDir;
        m_result = Next();
        m_engine.m_bIgnoreLengths = 0;
        return std::nullopt;
    case UnpackAnswer::Cancel:
        return End(Outcome::Cancelled);
    default:
        return Fail();
    }
}

// Does nothing while the same piece is still being looked for. Starting over at each failure would
// put m_nextFrom back to 0, and the first folder of the plan would be tried without end. LosePiece
// sets m_missingIndex to UINT32_MAX to force a fresh start.
void UnpackRun::LookingFor() {
    if (m_missingIndex == m_engine.m_nPieceIndex) {
        return;
    }
    m_missingIndex = m_engine.m_nPieceIndex;
    m_recoverable = !m_plan.toStandardOutput && HasRecoveryData();
    m_nextFrom = 0;
    m_volumesSearched = false;
    m_seenOffered = false;
    m_search = PieceSearch();
    m_search.looked.push_back(m_engine.m_strArchiveDir.empty()
                                  ? std::string(1, platform::kPathSeparator)
                                  : m_engine.m_strArchiveDir);
}

// Only prepares the attempt: the caller must follow with Next. m_place is kept so that Run can
// name the path of a copy joined in place of a damaged one.
void UnpackRun::TryIn(const std::string& folder, bool named) {
    m_search.looked.push_back(folder);
    m_engine.m_strNextPieceDir = folder;
    m_place = folder;
    m_namedPlace = named;
}

// Each call makes one attempt or asks, and a failed attempt comes back here through Answer. With
// two folders in the plan, the first failure tries folder 0, the second folder 1, and the third
// goes on to the volumes or the questions.
std::optional<UnpackRun::Outcome> UnpackRun::NextPlace() {
    // AfterOutputTakesName comes here without having called it, while for the other callers this
    // second call changes nothing.
    LookingFor();
    m_namedPlace = false;
    if (m_nextFrom < m_plan.fromDirs.size()) {
        TryIn(m_plan.fromDirs[m_nextFrom++], false);
        m_result = Next();
        return std::nullopt;
    }
    if (m_plan.volumes == Volumes::JoinOnce && !m_volumesSearched) {
        // A disk of its own is mounted at a folder of its own: the engine
        // looks on each.
        m_volumesSearched = true;
        m_result = JoinFromVolumes();
        return std::nullopt;
    }
    if (m_plan.volumes == Volumes::SightWhenAsking) {
        SightMissingPiece();
    }
    // Offered once per piece, even if a later look sees a copy again. An answer other than Go or
    // Cancel leads on to the question below.
    if (!m_search.seenFolder.empty() && !m_seenOffered) {
        m_seenOffered = true;
        const UnpackAnswer take = m_questions.TakeSeenCopy(ProblemAt(m_missingIndex));
        if (take == UnpackAnswer::Cancel) {
            return End(Outcome::Cancelled);
        }
        if (take == UnpackAnswer::Go) {
            TryIn(m_search.seenFolder, true);
            m_result = Next();
            return std::nullopt;
        }
    }
    std::string folder;
    switch (m_questions.WhereIsPiece(ProblemAt(m_missingIndex), folder)) {
    case UnpackAnswer::Go:
        TryIn(folder, true);
        m_result = Next();
        return std::nullopt;
    case UnpackAnswer::Cancel:
        return End(Outcome::Cancelled);
    case UnpackAnswer::Lost:
        // Without recovery data, or when writing to standard output, Lost counts as a failure like
        // the answers below.
        if (m_recoverable) {
            return LosePiece();
        }
        [[fallthrough]];
    default:
        // OpenFailed is given in place of m_result, which may still say PieceDamaged from the last
        // copy; the trouble itself travels in the problem.
        return Fail(UnpackFailure{EngineResult::OpenFailed, false, ProblemAt(m_missingIndex)});
    }
}

// Clears the folder first, so a copy seen before an earlier question is not proposed after its
// disk has gone.
void UnpackRun::SightMissingPiece() {
    m_search.seenFolder.clear();
    if (m_result != EngineResult::OpenFailed) {
        return; // a damaged copy was there: it is another copy that is asked for
    }
    // A copy on a removable volume may be an older archive's piece of the same
    // name and length: it is only proposed, and joined once the user agrees.
    m_engine.m_sighting =
        m_engine.m_pieceTrouble == PieceTrouble::Missing
            ? m_questions.Look([this] { return m_engine.SightPieceOnRemovableVolumes(); })
            : PieceSighting();
    if (m_engine.m_sighting.kind == PieceSighting::Kind::NotTaken) {
        m_search.seenFolder = m_engine.m_sighting.folder;
    }
}

// The sighting is read after the step, which fills it in. Copies passed over count as damaged
// ones, a taken copy sets m_place for the report in Run, and one not taken is left for NextPlace
// to offer on its next call.
EngineResult UnpackRun::JoinFromVolumes() {
    const EngineResult result =
        m_questions.Join([this] { return m_engine.JoinFromRemovableVolumes(); });
    const PieceSighting& sighting = m_engine.m_sighting;
    if (!sighting.passedOver.empty()) {
        m_search.damagedCopy = true;
    }
    if (sighting.kind == PieceSighting::Kind::Taken) {
        m_search.looked.push_back(sighting.folder);
        m_place = sighting.folder;
        m_search.foundOnVolume = sighting.folder;
    } else if (sighting.kind == PieceSighting::Kind::NotTaken) {
        m_search.seenFolder = sighting.folder;
    }
    // Comes after the updates above because ProblemAt copies m_search, but before the disks are
    // counted.
    m_questions.Sighted(ProblemAt(m_missingIndex), sighting, m_replacedIndex == m_missingIndex);
    if (result == EngineResult::OpenFailed) {
        for (const platform::Volume& volume : platform::MountedVolumes::List()) {
            m_search.removableDisks += volume.removable ? 1 : 0;
        }
    }
    return result;
}

// Trouble, path and reason are those of the engine's last attempt, whatever index is passed. An
// index beyond the piece list, as when the list is empty, gives an empty name.
PieceProblem UnpackRun::ProblemAt(std::uint32_t index) const {
    PieceProblem problem;
    problem.index = index;
    problem.name = index < m_engine.m_pieces.size() ? m_engine.m_pieces[index] : std::string();
    problem.trouble = m_engine.m_pieceTrouble;
    problem.path = m_engine.m_strFailurePath;
    problem.reason = m_engine.m_strFailureReason;
    problem.search = m_search;
    problem.recoverable = m_recoverable;
    return problem;
}

UnpackRun::Outcome UnpackRun::Fail(bool atBegin) {
    return Fail(UnpackFailure{m_result, atBegin, ProblemAt(m_engine.m_nPieceIndex)});
}

// The failure is told before End abandons the run, so the front end hears of it while the engine
// still holds its state.
UnpackRun::Outcome UnpackRun::Fail(UnpackFailure failure) {
    m_questions.Failed(failure);
    return End(Outcome::Failed);
}

UnpackRun::Outcome UnpackRun::End(Outcome outcome) {
    if (outcome != Outcome::Unpacked) {
        m_engine.AbandonRun(); // the joined part goes; an earlier output stays
    }
    return outcome;
}

// Verification is looked at first: a usable verdict alone proves nothing about the pieces, since
// the run may have joined them without checking.
UnpackRun::Checked UnpackRun::WhatWasChecked() const {
    if (m_engine.m_bVerifying == 1) {
        return Checked::AllPiecesMatch;
    }
    switch (m_engine.m_checksumVerdict.state) {
    case ChecksumVerdict::State::Unusable:
        return Checked::UnusableSetAside;
    case ChecksumVerdict::State::Usable:
        return Checked::UsableNotAsked;
    default:
        return Checked::NoChecksumFile;
    }
}

} // namespace engine
