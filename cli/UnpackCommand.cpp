// unpack: the Unpack command's run; a missing piece is looked for in the
// --from directories, then asked for as the next-disk dialog does.
#include "cli/UnpackCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Leftovers.h"
#include "cli/PathNames.h"
#include "cli/ProgressTicker.h"
#include "cli/StandardStreams.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/PieceSighting.h"
#include "engine/StatusTexts.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "platform/Signals.h"
#include "platform/VolumeWatch.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kUnpacked = engine::kArchiveUnpacked;
constexpr const char* kAborted = engine::kAbortedUnpacking;
constexpr const char* kErrors = engine::kErrorsUnpacking;
constexpr char kStandardOutput[] = "-";

// The piece name as the next-disk question shows it: as it is where file names
// have case, in upper case where they have none.
std::string ShownPieceName(const std::string& piece) {
    std::string text = cli::Printable(piece);
    if (!platform::kFileNamesHaveCase) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

class UnpackRun {
public:
    UnpackRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    int Steps();
    // The file to create, or "" after a refusal that has been reported.
    std::string ChooseOutput();
    // Starts the places tried afresh when another piece is missing.
    void LookingFor();
    // Where to look for the missing piece next; false when the run must end
    // (status holds how, and it has been said).
    bool NextPlace(int& status);
    // The next-disk question; on a terminal it watches for a disk put in
    // meanwhile that holds the piece, and proposes its folder.
    std::optional<std::string> AskForNextDisk(const std::string& piece);
    // Ends a run that did not finish: the output's temporary is removed.
    int GiveUp(int status, const char* text);
    // Says what went wrong and what the run leaves, then gives up.
    int Fail(const std::string& text);
    // What a run that stopped leaves behind: nothing new, or bytes on standard output.
    // writeFailed: the failure was a write to standard output.
    std::string LeftBehind(bool writeFailed = false) const;
    // Joins one piece after another, looking for each one that is missing.
    int JoinPieces(EngineResult result);
    // The next attempt: the place NextPlace chose, or the removable volumes.
    EngineResult NextAttempt();
    // A copy of the missing piece seen on a removable volume, not taken: on a
    // terminal the user may take it with Enter (true: it is tried next). false:
    // cancelled (status holds how); nullopt: the usual question follows.
    std::optional<bool> OfferSeenCopy(const std::string& piece, int& status);
    int Finish();
    int FinishStandardOutput();
    // Says why the run cannot go on after a piece, and gives up.
    int FailAt(EngineResult result);
    // The description or a piece, beside it or in a --from directory, that
    // standard output is (appended to with >>, say), or "".
    std::string PieceAtStandardOutput() const;
    // After PieceDamaged: the piece did not match its checksum (rather than
    // breaking the length rule while a checksum file is there), so all of it
    // went to the output.
    bool FailedItsChecksum() const;
    // After PieceDamaged: which copy is damaged, and how.
    std::string DamageText() const;
    // The checksum file beside the description, as the user named the description.
    std::string ChecksumPath() const {
        return cli::Printable(engine::ChecksumFile::PathFor(m_options.description));
    }
    int FailDamagedOnStandardOutput();
    int FailJoinedFileDamaged();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    bool m_toStandardOutput = false;
    std::string m_output;
    bool m_outputWasThere = false;
    std::string m_proposedDir;  // what the next-disk question offers
    std::size_t m_nextFrom = 0; // the next --from directory for the missing piece
    std::uint32_t m_missingIndex = UINT32_MAX;
    std::string m_tried;                        // the places the missing piece was looked for
    bool m_unreadable = false;                  // a copy of it was there but could not be read
    bool m_damaged = false;                     // a copy of it was there but damaged
    std::string m_place;                        // the last place the missing piece was looked for
    std::uint32_t m_replacedIndex = UINT32_MAX; // the piece a copy of which was damaged last
    bool m_volumesSearched = false;             // the removable volumes were looked at for it
    std::string m_foundOnVolume;                // where it was found on them, or ""
    std::size_t m_removableDisks = 0;           // how many there were when it was not found on them
    bool m_typedPlace = false;                  // the last place tried was typed at the question
    bool m_searchVolumes = false;               // the next attempt is on the removable volumes
    std::string m_seenFolder;                   // a copy of it seen there and not taken, or ""
    bool m_seenOffered = false;                 // that copy was offered on the terminal
    std::size_t m_leftoversSaid = 0;            // of the engine's m_removedLeftovers
};

std::string UnpackRun::ChooseOutput() {
    std::string output = m_options.output;
    if (cli::EndsWithSeparator(output)) {
        const std::string folder = cli::WithoutTrailingSeparators(output);
        const std::string problem = cli::FolderProblem(folder);
        if (!problem.empty()) {
            m_console.Error("-o " + cli::Printable(output) + ": the folder " +
                            cli::Printable(folder) + " " + problem +
                            "; create it first, or give the output's file name.");
            return {};
        }
        output = folder;
    }
    if (output.empty() || cli::IsDirectory(output)) {
        // The stored name comes from the file: no directory of it is used.
        const std::string stored = platform::FileNameFromStoredName(m_engine.m_strStoredName);
        std::string name = platform::FileNameOf(stored);
        if (name.empty() || name == "." || name == "..") {
            m_console.Error("The stored name \"" + cli::Printable(stored) +
                            "\" cannot be used as a file name; give the output file with -o.");
            return {};
        }
        const std::string why = platform::WhyNameCannotBeCreated(name);
        if (!why.empty()) {
            m_console.Error("The stored name \"" + cli::Printable(stored) +
                            "\" cannot be a file name here: " +
                            (name == stored ? "it " : cli::Printable(name) + " ") + why +
                            ". Nothing was written; give the output file's name with -o NAME.");
            return {};
        }
        output = output.empty() ? name
                 : output == std::string(1, platform::kPathSeparator)
                     ? output + name
                     : platform::JoinPath(output, name);
    } else if (const std::string why =
                   platform::WhyNameCannotBeCreated(platform::FileNameOf(output));
               !why.empty()) {
        // Windows would write another name than the one given, or a stream.
        m_console.Error("-o " + cli::Printable(output) + ": the name " +
                        cli::Printable(platform::FileNameOf(output)) + " " + why +
                        ". Nothing was written; choose another name with -o.");
        return {};
    }
    return output;
}

int UnpackRun::GiveUp(int status, const char* text) {
    m_engine.AbandonRun();
    m_console.FailureStatus(text);
    return status;
}

std::string UnpackRun::LeftBehind(bool writeFailed) const {
    if (m_toStandardOutput) {
        // A write that failed may have put part of its bytes out first.
        const std::uint64_t n = m_engine.m_nBytesJoined;
        if (n == 0 && !writeFailed) {
            return "Nothing was written to standard output.";
        }
        if (n == 0) {
            return "Part of the joined file may have reached standard output before this; it is "
                   "not the whole file, so discard it.";
        }
        return std::to_string(n) + (n == 1 ? " byte" : " bytes") + (writeFailed ? " or more" : "") +
               " of the joined file went to standard output before this; they are not the "
               "whole file, so discard them.";
    }
    if (m_output.empty()) {
        return "Nothing was written.";
    }
    if (m_outputWasThere && !m_engine.m_removedEarlier.empty()) {
        return "Nothing was joined, and the earlier " + cli::Printable(m_output) +
               " was removed, not kept: its disk had room for one copy only.";
    }
    return m_outputWasThere
               ? cli::Printable(m_output) + " was kept as it was."
               : "Nothing was written: " + cli::Printable(m_output) + " was not created.";
}

int UnpackRun::Fail(const std::string& text) {
    if (!text.empty()) {
        m_console.Error(text);
    }
    if (m_toStandardOutput || !m_output.empty()) {
        m_console.Error(LeftBehind());
    }
    return GiveUp(kExitFailed, kErrors);
}

void UnpackRun::LookingFor() {
    if (m_missingIndex != m_engine.m_nPieceIndex) {
        m_missingIndex = m_engine.m_nPieceIndex;
        m_nextFrom = 0;
        m_unreadable = false;
        m_damaged = false;
        m_volumesSearched = false;
        m_foundOnVolume.clear();
        m_removableDisks = 0;
        m_seenFolder.clear();
        m_seenOffered = false;
        m_tried = m_engine.m_strArchiveDir.empty() ? std::string(1, platform::kPathSeparator)
                                                   : m_engine.m_strArchiveDir;
    }
}

bool UnpackRun::NextPlace(int& status) {
    LookingFor();
    m_typedPlace = false;
    const std::string& piece = m_engine.m_pieces[m_engine.m_nPieceIndex];
    if (m_nextFrom < m_options.fromDirs.size()) {
        const std::string& dir = m_options.fromDirs[m_nextFrom++];
        m_tried += ", " + dir;
        m_engine.m_strNextPieceDir = dir;
        m_place = dir;
        return true;
    }
    if (!m_volumesSearched) {
        // A disk of its own is mounted at a folder of its own: the engine
        // looks on each (NextAttempt).
        m_volumesSearched = true;
        m_searchVolumes = true;
        return true;
    }
    const bool canAsk = !m_options.noPrompt && Terminal::InputIsTerminal();
    if (canAsk && !m_seenFolder.empty() && !m_seenOffered) {
        if (const auto taken = OfferSeenCopy(piece, status)) {
            return *taken;
        }
    }
    if (!canAsk) {
        const std::string tried =
            cli::Printable(m_tried) +
            (m_removableDisks == 0 ? ""
                                   : ", and on the " + std::to_string(m_removableDisks) +
                                         (m_removableDisks == 1 ? " removable disk mounted"
                                                                : " removable disks mounted"));
        const std::string name = cli::Printable(piece);
        if (!m_seenFolder.empty()) {
            const std::string seen = cli::Printable(m_seenFolder);
            m_console.Error("Piece " + name + " not found (looked in " + cli::Printable(m_tried) +
                            "). A file " + name + " lies on " + seen +
                            ", but without a checksum file nothing shows it is this archive's "
                            "piece and not an older archive's of the same name and length, so "
                            "it was not used; if it is this archive's, give --from " +
                            seen + ".");
        } else {
            m_console.Error(m_damaged || m_unreadable
                                ? std::string(m_damaged ? "No good copy" : "No readable copy") +
                                      " of piece " + name + " (looked in " + tried +
                                      "); give the directory of a good copy with --from."
                                : "Piece " + name + " not found (looked in " + tried +
                                      "); give its directory with --from.");
        }
        m_console.Error(LeftBehind());
        status = GiveUp(kExitFailed, kErrors);
        return false;
    }
    m_console.Bar().Clear();
    auto answer = AskForNextDisk(piece);
    if (!answer || *answer == "q" || *answer == "Q") {
        m_console.Error(LeftBehind());
        status = GiveUp(kExitCancelled, kAborted);
        return false;
    }
    if (!answer->empty()) {
        m_proposedDir = *answer;
    }
    m_tried += ", " + m_proposedDir;
    m_engine.m_strNextPieceDir = m_proposedDir;
    m_place = m_proposedDir;
    m_typedPlace = true;
    return true;
}

std::optional<bool> UnpackRun::OfferSeenCopy(const std::string& piece, int& status) {
    m_seenOffered = true;
    m_console.Bar().Clear();
    const std::string seen = cli::Printable(m_seenFolder);
    const auto answer = Terminal::Ask(
        "Piece " + cli::Printable(piece) + " found on " + seen +
        ", Enter to use it.\nWithout a checksum file nothing shows it is this archive's piece "
        "and not an older archive's of the same name and length.\nEnter uses " +
        seen + "; anything else asks for the disk: ");
    if (!answer) {
        m_console.Error(LeftBehind());
        status = GiveUp(kExitCancelled, kAborted);
        return false;
    }
    if (!answer->empty()) {
        return std::nullopt;
    }
    m_tried += ", " + m_seenFolder;
    m_engine.m_strNextPieceDir = m_seenFolder;
    m_place = m_seenFolder;
    m_typedPlace = true;
    return true;
}

EngineResult UnpackRun::NextAttempt() {
    if (!m_searchVolumes) {
        return m_engine.UnpackNextPiece();
    }
    m_searchVolumes = false;
    const EngineResult result = m_engine.JoinFromRemovableVolumes();
    const PieceSighting& sighting = m_engine.m_sighting;
    const std::string piece = cli::Printable(m_engine.m_pieces[m_missingIndex]);
    if (!sighting.passedOver.empty()) {
        m_console.Bar().Clear();
    }
    for (const PieceSighting::PassedOver& copy : sighting.passedOver) {
        m_damaged = true;
        m_console.Error(cli::Printable(copy.path) + ": " + copy.reason + "; it was not used.");
    }
    switch (sighting.kind) {
    case PieceSighting::Kind::Taken:
        m_tried += ", " + sighting.folder;
        m_place = sighting.folder;
        m_foundOnVolume = sighting.folder;
        if (m_replacedIndex != m_missingIndex) { // else the copy is named as a replacement
            m_console.Bar().Clear();
            m_console.Error("Piece " + piece + " found on " + cli::Printable(sighting.folder) +
                            " matches its checksum in " + ChecksumPath() +
                            "; it was joined from there.");
        }
        break;
    case PieceSighting::Kind::NotTaken:
        m_seenFolder = sighting.folder;
        break;
    case PieceSighting::Kind::NotSeen:
        break;
    }
    if (result == EngineResult::OpenFailed) {
        for (const platform::Volume& volume : platform::MountedVolumes::List()) {
            m_removableDisks += volume.removable ? 1 : 0;
        }
    }
    return result;
}

std::optional<std::string> UnpackRun::AskForNextDisk(const std::string& piece) {
    auto choice = [&] {
        return "[" + cli::Printable(m_proposedDir) +
               "] (Enter to use it, a directory, or q to cancel): ";
    };
    const std::string question =
        "Inset Next Disk or Enter\nPathname for Vesk Archive: " + ShownPieceName(piece) + "\n" +
        choice();
    platform::VolumeWatch watch;
    return Terminal::AskWatching(question, [&] {
        if (watch.AppearedRemovable().empty()) {
            return;
        }
        watch.Reset(); // each disk put in is looked at once
        const std::string found = m_engine.FindPieceOnRemovableVolumes();
        if (found.empty() || found == m_proposedDir || found == m_foundOnVolume ||
            found == m_seenFolder) {
            return;
        }
        m_proposedDir = found;
        StandardStreams::Write(stderr, "\nInsert the disk with " + ShownPieceName(piece) +
                                           " \u2014 found on " + cli::Printable(found) +
                                           ", Enter to use it\n" + choice());
    });
}

std::string UnpackRun::PieceAtStandardOutput() const {
    if (!StandardStreams::OutputIsFile()) {
        return {};
    }
    if (StandardStreams::OutputIsFile(m_engine.m_strOpenedPath)) {
        return m_engine.m_strOpenedPath;
    }
    std::vector<std::string> dirs{platform::FolderOf(m_engine.m_strOpenedPath)};
    dirs.insert(dirs.end(), m_options.fromDirs.begin(), m_options.fromDirs.end());
    for (const std::string& dir : dirs) {
        for (const std::string& piece : m_engine.m_pieces) {
            const std::string path = platform::JoinPath(dir, piece);
            if (StandardStreams::OutputIsFile(path)) {
                return path;
            }
        }
    }
    return {};
}

// Standard output may be a file: its bytes reach the disk before the run says so.
int UnpackRun::FinishStandardOutput() {
    std::string reason;
    if (!StandardStreams::SyncOutput(reason)) {
        m_console.Error("standard output: " + reason +
                        "; the joined file could not be flushed to its disk.");
        return GiveUp(kExitFailed, kErrors);
    }
    return kExitDone;
}

int UnpackRun::Steps() {
    // Shared from before the description is read: no pack of this user
    // rewrites the archive between this reading and the join.
    m_engine.m_strOpenedPath = m_options.description;
    if (m_engine.LockArchiveForReading() == EngineResult::ArchiveBusy) {
        return FailAt(EngineResult::ArchiveBusy);
    }
    if (!cli::ReadArchive(m_engine, m_options.description, m_console)) {
        return Fail({});
    }
    if (m_engine.m_nPieceCount == 0) {
        return Fail(cli::Printable(m_options.description) +
                    " records no pieces: there is nothing to unpack.");
    }
    m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
    m_engine.m_bIgnoreLengths = m_options.ignoreLengths ? 1 : 0;
    m_engine.m_bJoinUnchecked = m_options.noVerify ? 1 : 0;
    m_engine.m_searchDirs = m_options.fromDirs;
    m_engine.m_nMemoryIndex = m_options.memoryIndex;
    m_engine.m_nBufferLimit = m_options.bufferLimit;

    const ProgressTicker ticker(m_console.Bar(), m_engine.m_copyCounter);
    EngineResult result;
    if (m_options.output == kStandardOutput) {
        if (StandardStreams::IsTerminal(StandardStreams::Stream::Output)) {
            return Fail("Standard output is a terminal; send it into a program or a file, or "
                        "give -o a file name.");
        }
        const std::string taken = PieceAtStandardOutput();
        if (!taken.empty()) {
            return Fail("Standard output is " + cli::Printable(taken) +
                        ", a file of this archive: joining into it would destroy it. Send "
                        "standard output elsewhere.");
        }
        m_toStandardOutput = true;
        platform::ReportBrokenPipes(); // a reader that goes away is a failure to report
        m_console.KeepStandardOutputForData();
        m_proposedDir = ".";
        m_console.Bar().Start(m_engine.m_nPieceCount, 0);
        result = m_engine.BeginUnpackToStandardOutput();
    } else {
        m_output = ChooseOutput();
        if (m_output.empty()) {
            return Fail({});
        }
        m_outputWasThere = platform::KindOfEntry(m_output) != platform::EntryKind::Missing;
        if (m_engine.m_bReplaceExisting == 1 && m_engine.OutputRoomForOneCopyOnly(m_output)) {
            // Told before the join: a failure then cannot keep it.
            m_console.Warning(cli::Printable(platform::FolderOf(m_output)) +
                              " has room for one copy only: the earlier " +
                              cli::Printable(m_output) +
                              " goes first, before the pieces are joined.");
        }
        m_proposedDir = platform::FolderOf(m_output);
        m_console.Bar().Start(m_engine.m_nPieceCount, 0);
        result = m_engine.BeginUnpack(m_output);
    }
    cli::SayLeftoversRemoved(m_console, m_engine, m_leftoversSaid);
    return JoinPieces(result);
}

int UnpackRun::JoinPieces(EngineResult result) {
    for (;;) {
        m_console.Bar().Update(m_engine.m_nPieceIndex, m_engine.m_nBytesJoined);
        int status = kExitFailed;
        if ((result == EngineResult::NextPiece || result == EngineResult::Finished) &&
            m_replacedIndex < m_engine.m_nPieceIndex) {
            m_console.Note(
                cli::Printable(platform::JoinPath(m_place, m_engine.m_pieces[m_replacedIndex])) +
                " matches its checksum; it was joined in place of the damaged copy.");
            m_replacedIndex = UINT32_MAX;
        }
        switch (result) {
        case EngineResult::Finished:
            return Finish();
        case EngineResult::NextPiece:
            break;
        case EngineResult::PieceDamaged:
            if (m_toStandardOutput) {
                return FailDamagedOnStandardOutput(); // nothing can be taken back
            }
            LookingFor();
            m_damaged = true;
            m_replacedIndex = m_engine.m_nPieceIndex;
            m_console.Error(DamageText());
            if (!NextPlace(status)) {
                return status;
            }
            break;
        case EngineResult::JoinedFileDamaged:
            return FailJoinedFileDamaged();
        case EngineResult::OpenFailed:
            LookingFor();
            if (m_engine.m_bPieceMissing == 0) {
                m_unreadable = true;
                m_console.Error(cli::Printable(m_engine.m_strFailurePath) + ": " +
                                m_engine.m_strFailureReason +
                                "; the piece is there but cannot be read.");
            }
            if (!NextPlace(status)) {
                return status;
            }
            break;
        case EngineResult::OverwritesArchive:
            if (m_toStandardOutput || !m_typedPlace) {
                return FailAt(result);
            }
            m_console.Error("The output " + cli::Printable(m_output) +
                            " has the name of a piece in " + cli::Printable(m_proposedDir) +
                            ", so no piece is read from there; give another directory.");
            if (!NextPlace(status)) {
                return status;
            }
            break;
        default:
            return FailAt(result);
        }
        result = NextAttempt();
    }
}

bool UnpackRun::FailedItsChecksum() const {
    // The engine's reason for a piece it read whole and found to differ; the
    // length rule gives a sentence about lengths instead, before a byte is read.
    return m_engine.m_strFailureReason == engine::kPieceDoesNotMatch ||
           m_engine.m_strFailureReason.rfind("Was replaced or changed", 0) == 0;
}

std::string UnpackRun::DamageText() const {
    const std::string path = cli::Printable(m_engine.m_strFailurePath);
    if (FailedItsChecksum()) {
        return path + " " + m_engine.m_strFailureReason + ".";
    }
    // The pieces before it matched their checksums: it is this one whose length is wrong.
    platform::File piece;
    const std::uint64_t length = piece.Open(m_engine.m_strFailurePath) ? piece.GetLength() : 0;
    if (length == 0) {
        return path + " is damaged: it is empty, and a piece always holds some bytes.";
    }
    return path + " is damaged: its " + engine::ByteCount(length) +
           " do not fit the lengths of the pieces before it, which match their checksums.";
}

int UnpackRun::FailDamagedOnStandardOutput() {
    m_console.Error(DamageText());
    if (FailedItsChecksum()) {
        m_console.Error("Piece " + cli::Printable(m_engine.m_pieces[m_engine.m_nPieceIndex]) +
                        " is damaged, and what went to standard output cannot be taken back: "
                        "the bytes already written are not to be trusted; discard them.");
    } else { // refused before a byte of it went out
        m_console.Error(LeftBehind());
    }
    return GiveUp(kExitFailed, kErrors);
}

int UnpackRun::FailJoinedFileDamaged() {
    const std::string text = "The joined file does not match the checksum of the whole file in " +
                             ChecksumPath() +
                             ", though every piece matched its own: the checksum file itself may "
                             "be damaged.";
    if (m_toStandardOutput) {
        m_console.Error(text);
        m_console.Error("The " + engine::ByteCount(m_engine.m_nBytesJoined) +
                        " written to standard output are not to be trusted; discard them.");
        return GiveUp(kExitFailed, kErrors);
    }
    return Fail(text);
}

int UnpackRun::Finish() {
    if (m_toStandardOutput && FinishStandardOutput() != kExitDone) {
        return kExitFailed;
    }
    const engine::ChecksumVerdict& checksums = m_engine.m_checksumVerdict;
    if (m_engine.m_bVerifying == 1) {
        // Every piece matching, in order, proves every byte of the output.
        m_console.Note("Every piece matches its checksum in " + ChecksumPath() + ".");
    } else if (checksums.state == engine::ChecksumVerdict::State::Unusable) {
        m_console.Warning(
            "The pieces were joined without checking them (--no-verify): " + ChecksumPath() +
            " cannot be used: " + cli::Printable(checksums.reason) + ".");
    } else if (checksums.state == engine::ChecksumVerdict::State::Usable) {
        m_console.Warning("The pieces were joined without checking them against " + ChecksumPath() +
                          " (--no-verify).");
    }
    if (!m_engine.m_strUnlistedPiece.empty()) {
        m_console.Warning(cli::Printable(m_engine.m_strUnlistedPiece) +
                          " lies beside the last piece, but the description records only " +
                          std::to_string(m_engine.m_nPieceCount) +
                          (m_engine.m_nPieceCount == 1 ? " piece" : " pieces") +
                          ": it may record too few, and the joined file may lack its end. " +
                          (m_toStandardOutput ? std::string("What was written is kept.")
                                              : cli::Printable(m_output) + " is kept."));
    }
    m_console.Status(kUnpacked);
    return kExitDone;
}

int UnpackRun::FailAt(EngineResult result) {
    const std::string failurePath = cli::Printable(m_engine.m_strFailurePath);
    const std::string output = cli::Printable(m_output);
    switch (result) {
    case EngineResult::LengthMismatch:
        return Fail(m_engine.m_strFailureReason +
                    " If the pieces are right, give --ignore-lengths to join them as they are.");
    case EngineResult::ChecksumFileUnusable:
        return Fail(ChecksumPath() +
                    " cannot be used: " + cli::Printable(m_engine.m_strFailureReason) +
                    ". Nothing proves that the pieces belong to this archive; give --no-verify "
                    "to join them without checking them.");
    case EngineResult::NoMemory:
        return Fail("Unable to allocate memory for a transfer buffer of " +
                    std::to_string(m_options.bufferLimit / 1048576) +
                    " MB; give a smaller --memory.");
    case EngineResult::NoPieces:
        return Fail(cli::Printable(m_options.description) +
                    " records no pieces: there is nothing to unpack.");
    case EngineResult::OverwritesArchive:
        if (m_toStandardOutput) {
            return Fail("Piece " + failurePath +
                        " is standard output itself; send standard output elsewhere.");
        }
        return Fail("The output " + output +
                    " would replace the description, its checksum file or one of its pieces (it "
                    "would take a piece's name beside the description or in a --from directory); "
                    "choose another -o.");
    case EngineResult::ReplacesFile:
        m_console.Error(output + " already exists and was left as it is; give --force to "
                                 "replace it, or another -o.");
        return GiveUp(kExitFailed, kErrors);
    case EngineResult::NotAFile:
        return Fail(failurePath + ": " + m_engine.m_strFailureReason +
                    ". Give -o the name of a file, or a name not yet taken.");
    case EngineResult::ArchiveBusy:
        return Fail(failurePath + ": " + m_engine.m_strFailureReason +
                    (m_engine.ArchiveHeldByAnotherRun()
                         ? ". Wait until that run has ended, then unpack again."
                         : "."));
    case EngineResult::CreateFailed: // the engine has said so
        return Fail(output + ": cannot be created. " + m_engine.m_strFailureReason +
                    "; choose another -o.");
    default:
        return Fail("Unpacking stopped (result " + std::to_string(static_cast<int>(result)) + ").");
    }
}

int UnpackRun::Run() {
    try {
        return Steps();
    } catch (const platform::FileError& error) {
        m_console.FileFailure(error);
        const bool joined = m_engine.m_nPieceIndex == m_engine.m_nPieceCount;
        if (!m_toStandardOutput && joined && error.Path() == platform::FolderOf(m_output) &&
            platform::KindOfEntry(m_output) == platform::EntryKind::RegularFile) {
            // The output took its name; only its folder entry did not reach the disk.
            m_console.Error(cli::Printable(m_output) +
                            " holds the joined file, but its folder could not be flushed to "
                            "the disk; keep the disks until the file is copied again.");
        } else {
            m_console.Error(
                LeftBehind(m_toStandardOutput && error.Path() == m_engine.m_fileOut.GetPath()));
        }
        return GiveUp(kExitFailed, kErrors);
    }
}

} // namespace

int RunUnpackCommand(const Options& options, Console& console) {
    UnpackRun run(options, console);
    return run.Run();
}
