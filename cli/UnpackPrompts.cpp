/*
 * Answers the questions an unpack run asks while it joins pieces, and turns its events and
 * failures into console messages. The engine's counters and paths supply the facts, and the output
 * fields, set before the run, decide how LeftBehind describes what remains. When a piece is
 * missing, TakeSeenCopy may offer a copy lying on a removable disk and WhereIsPiece asks for a
 * folder, both only if CanAsk allows it; the folder last given or found stays in m_proposedDir as
 * the next default. Failed receives the end of an unsuccessful run and picks the message by its
 * result.
 */
#include "cli/UnpackPrompts.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Leftovers.h"
#include "cli/PathNames.h"
#include "cli/StandardStreams.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/VolumeWatch.h"

#include <cctype>
#include <cstdio>

namespace {

// The piece name as the next-disk question shows it: as it is where file names
// have case, in upper case where they have none.
std::string ShownPieceName(const std::string& piece) {
    // The upper case is for display only: the caller's name stays as it is. On a system without
    // case in file names, d.002 is shown as D.002.
    std::string text = cli::Printable(piece);
    if (!platform::kFileNamesHaveCase) {
        for (char& c : text) {
            // toupper is undefined for negative values other than EOF, which a plain char above
            // 127 can be, hence the cast to unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

std::string Looked(const engine::PieceSearch& search) {
    std::string looked;
    for (const std::string& folder : search.looked) {
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    return cli::Printable(looked);
}

// The piece did not match its checksum (rather than breaking the length rule
// while a checksum file is there), so all of it went to the output.
bool FailedItsChecksum(const engine::PieceProblem& problem) {
    return problem.trouble == engine::PieceTrouble::DoesNotMatch ||
           problem.trouble == engine::PieceTrouble::ChangedWhileRead;
}

} // namespace

std::string UnpackPrompts::ChecksumPath() const {
    return cli::Printable(engine::ChecksumFile::PathFor(m_options.description));
}

bool UnpackPrompts::CanAsk() const {
    // Both are needed: a question put to redirected input would take its data as the answer or
    // wait for nobody. Callers have an answer ready for when this is false.
    return !m_options.noPrompt && Terminal::InputIsTerminal();
}

int UnpackPrompts::GiveUp(int status, const char* text) {
    m_engine.AbandonRun();
    m_console.FailureStatus(text);
    return status;
}

// The order of the tests matters: standard output has no file to keep or remove, an empty m_output
// means no name was settled, and a removed earlier file must be told before the case that says it
// was kept.
std::string UnpackPrompts::LeftBehind(bool writeFailed) const {
    if (m_toStandardOutput) {
        // A write that failed may have put part of its bytes out first.
        const std::uint64_t n = m_engine.m_nBytesJoined;
        if (n == 0 && !writeFailed) {
            return "Nothing was written to standard output.";
        }
        // No byte was counted as joined, yet the failed write may have got some out, so the text
        // says neither nothing nor a number.
        if (n == 0) {
            return "Part of the joined file may have reached standard output before this; it is "
                   "not the whole file, so discard it.";
        }
        // The count is a lower bound once a write has failed: 4096 joined bytes then read as 4096
        // bytes or more.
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

void UnpackPrompts::Say(const std::string& text) {
    if (!text.empty()) {
        m_console.Error(text);
    }
    if (m_toStandardOutput || !m_output.empty()) {
        m_console.Error(LeftBehind());
    }
}

int UnpackPrompts::Fail(const std::string& text) {
    Say(text);
    return GiveUp(kExitFailed, engine::kErrorsUnpacking);
}

void UnpackPrompts::Begun() {
    cli::SayLeftoversRemoved(m_console, m_engine, m_leftoversSaid);
}

void UnpackPrompts::Progress(bool) {
    m_console.Bar().Update(m_engine.m_nPieceIndex, m_engine.m_nBytesJoined);
}

void UnpackPrompts::JoinedInPlace(const std::string& path) {
    m_console.Note(cli::Printable(path) +
                   " matches its checksum; it was joined in place of the damaged copy.");
}

void UnpackPrompts::PieceTroubled(const engine::PieceProblem& problem) {
    switch (problem.trouble) {
    case engine::PieceTrouble::Missing:
    case engine::PieceTrouble::SeenNotTaken:
        return; // looked for elsewhere, or asked for
    case engine::PieceTrouble::Unreadable:
        m_console.Error(cli::Printable(problem.path) + ": " + problem.reason +
                        "; the piece is there but cannot be read.");
        return;
    default:
        m_console.Error(DamageText(problem));
        return;
    }
}

std::string UnpackPrompts::DamageText(const engine::PieceProblem& problem) const {
    const std::string path = cli::Printable(problem.path);
    if (FailedItsChecksum(problem)) {
        return path + " " + problem.reason + ".";
    }
    // The pieces before it matched their checksums: it is this one whose length is wrong.
    platform::File piece;
    const std::uint64_t length = piece.Open(problem.path) ? piece.GetLength() : 0;
    if (length == 0) {
        return path + " is damaged: it is empty, and a piece always holds some bytes.";
    }
    return path + " is damaged: its " + engine::ByteCount(length) +
           " do not fit the lengths of the pieces before it, which match their checksums.";
}

// Only explains why the folder is refused: the answer is Go, so the run is not stopped by it, and
// m_proposedDir still holds the folder that the message names.
engine::UnpackAnswer UnpackPrompts::OutputTakesPieceName(const engine::PieceProblem&) {
    m_console.Error("The output " + cli::Printable(m_output) + " has the name of a piece in " +
                    cli::Printable(m_proposedDir) +
                    ", so no piece is read from there; give another directory.");
    return engine::UnpackAnswer::Go;
}

engine::UnpackAnswer UnpackPrompts::TakeSeenCopy(const engine::PieceProblem& problem) {
    if (!CanAsk()) {
        return engine::UnpackAnswer::No; // said when the run ends
    }
    m_console.Bar().Clear();
    const std::string seen = cli::Printable(problem.search.seenFolder);
    const auto answer = Terminal::Ask(
        "Piece " + cli::Printable(problem.name) + " found on " + seen +
        ", Enter to use it.\nWithout a checksum file nothing shows it is this archive's piece "
        "and not an older archive's of the same name and length.\nEnter uses " +
        seen + "; anything else asks for the disk: ");
    // No answer at all, as opposed to an empty line, cancels the run. An empty line takes the
    // copy, and any typed text, even a directory, only declines it: the text itself is not used.
    if (!answer) {
        return engine::UnpackAnswer::Cancel;
    }
    return answer->empty() ? engine::UnpackAnswer::Go : engine::UnpackAnswer::No;
}

engine::UnpackAnswer UnpackPrompts::WhereIsPiece(const engine::PieceProblem& problem,
                                                 std::string& folder) {
    // Rebuilding asked for beforehand needs no question, so it is tested before CanAsk and works
    // without a terminal too.
    if (problem.recoverable && m_options.rebuild) {
        return engine::UnpackAnswer::Lost;
    }
    if (!CanAsk()) {
        return engine::UnpackAnswer::Fail;
    }
    m_console.Bar().Clear();
    auto answer = AskForNextDisk(problem);
    // A single q or r is read as a command; a directory of that name can be given as ./q. When the
    // piece is not recoverable, r is an ordinary directory name.
    if (!answer || *answer == "q" || *answer == "Q") {
        return engine::UnpackAnswer::Cancel;
    }
    if (problem.recoverable && (*answer == "r" || *answer == "R")) {
        return engine::UnpackAnswer::Lost;
    }
    if (!answer->empty()) {
        m_proposedDir = *answer;
    }
    // This is read after the question, since AskForNextDisk may have changed m_proposedDir to a
    // disk found meanwhile; an empty answer then accepts that disk.
    folder = m_proposedDir;
    return engine::UnpackAnswer::Go;
}

std::optional<std::string> UnpackPrompts::AskForNextDisk(const engine::PieceProblem& problem) {
    // The lambda reads m_proposedDir at each call, so the same prompt can be shown again with a
    // new folder in it.
    auto choice = [&] {
        return "[" + cli::Printable(m_proposedDir) +
               (problem.recoverable
                    ? "] (Enter to use it, a directory, r if the piece is lost, or q to cancel): "
                    : "] (Enter to use it, a directory, or q to cancel): ");
    };
    const std::string shown = ShownPieceName(problem.name);
    const std::string question =
        "Insert Next Disk or Enter\nPathname for Vesk Archive: " + shown + "\n" + choice();
    // The watch is held by reference in the callback, so it has to outlive the question.
    platform::VolumeWatch watch;
    return Terminal::AskWatching(question, [&] {
        if (watch.AppearedRemovable().empty()) {
            return;
        }
        watch.Reset(); // each disk put in is looked at once
        const std::string found = m_engine.FindPieceOnRemovableVolumes();
        // A folder is announced only if it is news: not the one already offered, nor one that the
        // search had already recorded for this piece.
        if (found.empty() || found == m_proposedDir || found == problem.search.foundOnVolume ||
            found == problem.search.seenFolder) {
            return;
        }
        // The folder is stored before choice() runs, otherwise the repeated prompt would offer the
        // old one while Enter took the new.
        m_proposedDir = found;
        StandardStreams::Write(stderr, "\nInsert the disk with " + shown + " \u2014 found on " +
                                           cli::Printable(found) + ", Enter to use it\n" +
                                           choice());
    });
}

void UnpackPrompts::Sighted(const engine::PieceProblem& problem, const PieceSighting& sighting,
                            bool asReplacement) {
    if (!sighting.passedOver.empty()) {
        m_console.Bar().Clear();
    }
    for (const PieceSighting::PassedOver& copy : sighting.passedOver) {
        m_console.Error(cli::Printable(copy.path) + ": " + copy.reason + "; it was not used.");
    }
    if (sighting.kind == PieceSighting::Kind::Taken && !asReplacement) {
        // A replacement is named once it is joined.
        m_console.Bar().Clear();
        m_console.Error("Piece " + cli::Printable(problem.name) + " found on " +
                        cli::Printable(sighting.folder) + " matches its checksum in " +
                        ChecksumPath() + "; it was joined from there.");
    }
}

void UnpackPrompts::SayNotFound(const engine::PieceProblem& problem) {
    const engine::PieceSearch& search = problem.search;
    const std::size_t disks = search.removableDisks;
    // With folders a and b and two removable disks this reads: a, b, and on the 2 removable disks
    // mounted. Without disks the tail is left out.
    const std::string tried =
        Looked(search) +
        (disks == 0 ? ""
                    : ", and on the " + std::to_string(disks) +
                          (disks == 1 ? " removable disk mounted" : " removable disks mounted"));
    const std::string name = cli::Printable(problem.name);
    if (!search.seenFolder.empty()) {
        const std::string seen = cli::Printable(search.seenFolder);
        m_console.Error("Piece " + name + " not found (looked in " + Looked(search) + "). A file " +
                        name + " lies on " + seen +
                        ", but without a checksum file nothing shows it is this archive's "
                        "piece and not an older archive's of the same name and length, so "
                        "it was not used; if it is this archive's, give --from " +
                        seen + ".");
    } else {
        // When both a damaged and an unreadable copy were met, the damaged one decides the
        // wording; with neither, the piece counts as not found.
        m_console.Error(
            search.damagedCopy || search.unreadableCopy
                ? std::string(search.damagedCopy ? "No good copy" : "No readable copy") +
                      " of piece " + name + " (looked in " + tried +
                      "); give the directory of a good copy with --from."
                : "Piece " + name + " not found (looked in " + tried +
                      "); give its directory with --from.");
    }
    m_console.Error(LeftBehind());
}

void UnpackPrompts::SayDamagedOnStandardOutput(const engine::PieceProblem& problem) {
    m_console.Error(DamageText(problem));
    // A checksum failure shows only after the piece's bytes have gone out, so this text tells the
    // user to discard them instead of calling LeftBehind.
    if (FailedItsChecksum(problem)) {
        m_console.Error("Piece " + cli::Printable(problem.name) +
                        " is damaged, and what went to standard output cannot be taken back: "
                        "the bytes already written are not to be trusted; discard them.");
    } else { // refused before a byte of it went out
        m_console.Error(LeftBehind());
    }
}

void UnpackPrompts::SayJoinedFileDamaged() {
    const std::string text = "The joined file does not match the checksum of the whole file in " +
                             ChecksumPath() +
                             ", though every piece matched its own: the checksum file itself may "
                             "be damaged.";
    // Say fits a file only: on standard output its LeftBehind would call the bytes not the whole
    // file, while here all of them were joined.
    if (!m_toStandardOutput) {
        Say(text);
        return;
    }
    m_console.Error(text);
    m_console.Error("The " + engine::ByteCount(m_engine.m_nBytesJoined) +
                    " written to standard output are not to be trusted; discard them.");
}

void UnpackPrompts::Failed(const engine::UnpackFailure& failure) {
    switch (failure.result) {
    case EngineResult::OpenFailed: // nobody could say where it is
        SayNotFound(failure.piece);
        return;
    case EngineResult::PieceDamaged: // into standard output: nothing can be taken back
        SayDamagedOnStandardOutput(failure.piece);
        return;
    case EngineResult::JoinedFileDamaged:
        SayJoinedFileDamaged();
        return;
    default:
        SayFailure(failure.result);
        return;
    }
}
