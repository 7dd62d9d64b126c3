/*
 * Prepares an archive for the recovery code and turns that code's findings into one line of text.
 * The reading half locks the archive, reads its description and judges its checksum file, in that
 * order, and hands back paths, piece names and digests. The verdict half builds the same structure
 * from an engine that has already read the archive, so it has to run after such a reading.
 */
#include "cli/RecoveryArchive.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"

#include <stdexcept>

namespace cli {

std::optional<recovery::ArchiveFiles> ReadArchiveForRecovery(CArchiveEngine& engine,
                                                             const std::string& description,
                                                             Console& console,
                                                             bool* checksumsAbsent) {
    engine.m_strOpenedPath = description;
    // The lock call takes no path, so m_strOpenedPath is set before it. Only ArchiveBusy stops
    // here; with another result the reading goes on.
    if (engine.LockArchiveForReading() == EngineResult::ArchiveBusy) {
        console.Error(Printable(engine.m_strFailurePath) + ": " + engine.m_strFailureReason +
                      (engine.ArchiveHeldByAnotherRun() ? ". Wait until that run has ended, then "
                                                          "try again."
                                                        : "."));
        return std::nullopt;
    }
    if (!ReadArchive(engine, description, console)) {
        return std::nullopt;
    }
    if (engine.m_nPieceCount == 0) {
        console.Error(Printable(description) + " records no pieces: there is nothing to protect "
                                               "or repair.");
        return std::nullopt;
    }
    recovery::ArchiveFiles archive;
    archive.descriptionPath = engine.m_strOpenedPath;
    archive.pieces = engine.m_pieces;
    const engine::ChecksumVerdict checksums = engine.JudgeChecksumFile();
    // Set before the refusal below, so it is false for an unusable file as well as for a usable
    // one.
    if (checksumsAbsent != nullptr) {
        *checksumsAbsent = checksums.state == engine::ChecksumVerdict::State::Absent;
    }
    if (checksums.state == engine::ChecksumVerdict::State::Unusable) {
        console.Error(Printable(engine::ChecksumFile::PathFor(description)) +
                      " cannot be used: " + Printable(checksums.reason) +
                      ". Nothing was written: without a checksum file that can be used, nothing "
                      "proves that a piece belongs to this archive.");
        return std::nullopt;
    }
    // With no checksum file sha256 stays empty and the archive is still returned, so callers must
    // cope with missing digests.
    if (checksums.state == engine::ChecksumVerdict::State::Usable) {
        archive.sha256 = checksums.pieceDigests;
    }
    return archive;
}

std::string RecoveryVerdict(const CArchiveEngine& engine, const std::vector<std::string>& places,
                            const std::vector<std::string>& sha256) {
    recovery::ArchiveFiles archive{engine.m_strOpenedPath, engine.m_pieces, sha256};
    try {
        // Whatever standard exception Check throws becomes part of the returned text, so a damaged
        // recovery set does not end the caller's run.
        const recovery::RecoveryCheck check = recovery::ArchiveRecovery::Check(archive, places);
        return check.found ? check.Summary() : std::string();
    } catch (const std::exception& error) {
        return std::string("the recovery data cannot be used: ") + error.what();
    }
}

} // namespace cli
