// pack: how a run ended, in vesk-cli's words.
#include "cli/PackReport.h"

#include "cli/PackRefusal.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kAborted = engine::kArchiveAborted;
// For runs that stop after the last piece with just the description still to come; stops before
// that use kAborted.
constexpr const char* kDescriptionAborted = engine::kNewArchiveAborted;
constexpr const char* kError = engine::kErrorCreating;

std::string CreateFailure(const std::string& path, const std::string& reason) {
    // Only the reason's text is at hand here, not the error number, so it is compared with the C
    // library's own message. The match needs the reason exactly as strerror gives it: with a
    // prefix or a final period added, the general sentence below would be used.
    if (reason == std::strerror(ENAMETOOLONG)) {
        return path + ": " + reason +
               "; choose a shorter description name with -o (the pieces take its name and a "
               "number).";
    }
    return path + ": cannot be created. " + reason + ".";
}

} // namespace

PackReport::PackReport(const Options& options, Console& console, CArchiveEngine& engine)
    : m_options(options), m_console(console), m_engine(engine) {}

// Has to run before packing starts, as the run may remove these files.
// EarlierDescriptionOrChecksumsRemoved compares this first look with a later one; taken too late,
// both would find the files missing and the loss would not be mentioned. Any kind of entry counts
// as being there.
void PackReport::NoteEarlierArchive() {
    m_descriptionWasThere =
        platform::KindOfEntry(m_engine.m_strDescriptionPath) != platform::EntryKind::Missing;
    m_checksumsWereThere = platform::KindOfEntry(ChecksumPath()) != platform::EntryKind::Missing;
}

std::string PackReport::ChecksumPath() const {
    return engine::ChecksumFile::PathFor(m_engine.m_strDescriptionPath);
}

// Turns the way a run ended into its messages and returns the exit status. Stops that have no case
// here go to EndedAfterPieces, which covers single-file failures and whatever follows the last
// piece.
int PackReport::Ended(const engine::PackEnding& ending, const std::string& roomSaid) {
    using engine::PackStop;
    // Stored before any case runs, because LeftBehind names the pieces by these paths.
    m_piecePaths = ending.pieces;
    switch (ending.stop) {
    // The one ending that does not pass through GiveUp. Stray files cause a warning only, and the
    // exit status stays kExitDone.
    case PackStop::Created:
        WarnAboutStrays();
        m_console.Status(engine::kArchiveCreated);
        return kExitDone;
    case PackStop::Refused:
        return Refuse(ending.result);
    case PackStop::FilesInTheWay:
        return RefuseExisting(ending.existing);
    case PackStop::CancelledAtFirstDisk:
    case PackStop::CancelledAtDisk:
        return GiveUp(kExitCancelled, kAborted);
    // No error is printed here, since PackPrompts::Flush has already named the file that could not
    // be flushed.
    case PackStop::StoppedAtFlush:
        return GiveUp(kExitFailed, kAborted);
    // Pieces may already be written when these questions are cancelled, so LeftBehind says what
    // remains of them before the run is given up.
    case PackStop::CancelledAfterFullDisk:
    case PackStop::CancelledAtFolder:
    case PackStop::CancelledAtNoRoom:
        m_console.Error(LeftBehind());
        return GiveUp(kExitCancelled, kAborted);
    case PackStop::NoAnswerAtNoRoom:
        // No answer to be had: a script, or input that has ended.
        return Fail(roomSaid +
                        (m_engine.m_bPromptEachPiece == 1
                             ? " Put in a disk with more room"
                             : " Free some room, or choose a folder with more with -o") +
                        "; give --ignore-space to write all the same (for a file system "
                        "that compresses, or reports its free space wrongly).",
                    kError);
    case PackStop::CancelledAtReplace:
        return CancelAtReplace(ending.path);
    case PackStop::Stopped:
    case PackStop::Failed:
        return FailAt(ending.result);
    default:
        return EndedAfterPieces(ending);
    }
}

int PackReport::EndedAfterPieces(const engine::PackEnding& ending) {
    using engine::PackStop;
    switch (ending.stop) {
    case PackStop::FileFailure:
        m_console.Error(cli::Printable(ending.path) + ": " + ending.reason);
        // With all pieces written only the description or the checksum file can be missing, so
        // LeftBehind, which speaks of pieces without an archive, would be the wrong text.
        if (ending.allPieces) {
            // The checksum file takes its name before the description: a disk
            // that filled up at the description has the checksum file already.
            m_engine.m_strFailurePath = ending.path;
            // FailToWriteDescription reads the failure from the engine and compares its path with
            // the checksum file's, so the ending's path and reason are copied there first.
            m_engine.m_strFailureReason = ending.reason;
            // The argument false leaves out the path and the reason, which were printed at the top
            // of this case.
            return FailToWriteDescription(false);
        }
        m_console.Error(LeftBehind());
        return GiveUp(kExitFailed, kError);
    case PackStop::StoppedBeforeDescription:
        return GiveUp(kExitFailed, kDescriptionAborted);
    case PackStop::CancelledAtDescriptionDisk:
        // The pieces are complete and are not removed; only the files that describe them are
        // missing, which is why the status is kDescriptionAborted and not kAborted.
        m_console.Error("The pieces stay on their disks; " + NoDescriptionFile() + ".");
        return GiveUp(kExitCancelled, kDescriptionAborted);
    case PackStop::CancelledAtDescriptionReplace:
        m_console.Error(cli::Printable(ending.path) +
                        " was left as it is; the pieces stay on their disks and " +
                        NoDescriptionFile() + ".");
        return GiveUp(kExitCancelled, kDescriptionAborted);
    case PackStop::DescriptionNoRoom:
        return DescriptionNoRoom();
    case PackStop::DescriptionFailed:
        return FailToWriteDescription();
    case PackStop::CancelledAtRecoveryDisk:
    case PackStop::RecoveryFailed:
        return EndedAtRecovery(ending);
    default: // DescriptionUnflushed: the flush has said why
        return GiveUp(kExitFailed, kError);
    }
}

// Unlike PackPrompts::DescriptionDiskFull, which asks for another disk, this ends the run. The
// folder is taken from the path that failed, and the flag for checksums also decides between
// "them" and "it" in the rest of the sentence.
int PackReport::DescriptionNoRoom() {
    const bool both = m_engine.m_bWriteChecksums == 1;
    const std::string files = both ? "the description and the checksum file" : "the description";
    const std::string folder = cli::Printable(platform::FolderOf(m_engine.m_strFailurePath));
    const std::string why =
        cli::Printable(m_engine.m_strFailurePath) + ": " + m_engine.m_strFailureReason + ".";
    m_console.Error(why + " " + folder + " has no room for " + files +
                    "; nothing of them was left there. The pieces are kept, but they are "
                    "no archive without " +
                    (both ? "them" : "it") +
                    ": free some room and pack again, or pack with --prompt to put " +
                    (both ? "them on a disk of their own." : "it on a disk of its own.") +
                    EarlierDescriptionRemoved());
    return GiveUp(kExitFailed, kError);
}

// BeginPack refused: nothing was written and nothing is open.
std::string PackReport::SourceWords() const {
    return m_options.source == "-" ? std::string("Standard input") : m_options.source;
}

// LeftBehind is not needed, as a refusal comes before the first write. SourceWords makes the text
// read "Standard input is empty" instead of "- is empty".
int PackReport::Refuse(EngineResult result) {
    m_console.Error(cli::PackRefusal(result, m_engine, SourceWords()));
    m_console.Error("Nothing was written.");
    return GiveUp(kExitFailed, kError);
}

// The list must hold at least one name, because front() is read before the size is looked at. One
// file is named by itself; of several, the count and the first are given.
int PackReport::RefuseExisting(const CArchiveEngine::NameList& existing) {
    const std::string first = cli::Printable(existing.front());
    if (existing.size() == 1) {
        m_console.Error(first + " already exists; nothing was written. Give --force to replace "
                                "it, or choose another description name with -o.");
    } else {
        m_console.Error(std::to_string(existing.size()) +
                        " of the files this run would write already exist, the first being " +
                        first +
                        "; nothing was written. Give --force to replace them, or choose "
                        "another description name with -o.");
    }
    return GiveUp(kExitFailed, kError);
}

// The common end of every run that did not succeed. Callers print their errors first, since texts
// such as LeftBehind are built from the engine's piece count and paths, which should be read
// before the run is abandoned. The source is closed on all these paths, and the status text comes
// last.
int PackReport::GiveUp(int status, const char* text) {
    m_engine.AbandonRun();
    m_engine.CloseSource();
    m_console.FailureStatus(text);
    return status;
}

std::string PackReport::LeftBehind() const {
    std::string text;
    const std::uint32_t count = m_engine.m_nPieceCount;
    const bool onDisks = m_engine.m_bPromptEachPiece == 1;
    // Each where it was written: the disks may have had folders of their own.
    const bool listed = count > 0 && m_piecePaths.size() == count;
    // The recorded paths are used only when there is one for each counted piece: with 3 pieces and
    // 3 paths the text runs from the first path to the third, but with 2 paths it falls back on
    // PackPiecePath(1) and PackPiecePath(3). The test for count > 0 also keeps front() and back()
    // off an empty list.
    const std::string firstPiece = listed ? m_piecePaths.front() : m_engine.PackPiecePath(1);
    const std::string lastPiece = listed ? m_piecePaths.back() : m_engine.PackPiecePath(count);
    if (count == 0) {
        text = "Nothing was written.";
    } else if (count == 1) {
        text = "Piece " + firstPiece + (onDisks ? " is on its disk" : " is kept") + ", but no " +
               DescriptionWords() +
               " was written: it is no archive until the file is packed again.";
    } else {
        text = "Pieces " + firstPiece + " to " + lastPiece +
               (onDisks ? " are on their disks" : " are kept") + ", but no " + DescriptionWords() +
               " was written: they are no archive until the file is packed again.";
    }
    // Added even when no piece was finished: the earlier description goes when the first piece
    // begins, so it can be lost although the count is still 0.
    return text + EarlierDescriptionRemoved();
}

std::string PackReport::EarlierDescriptionRemoved() const {
    return EarlierDescriptionOrChecksumsRemoved() + EarlierPiecesRemoved();
}

std::string PackReport::EarlierPiecesRemoved() const {
    const auto& removed = m_engine.m_removedEarlier;
    // The empty string lets callers append the result without a test; a text that is not empty
    // brings its own leading space.
    if (removed.empty()) {
        return {};
    }
    const std::string names = removed.size() == 1
                                  ? "The earlier " + cli::Printable(removed.front()) + " was"
                                  : "The earlier files " + cli::Printable(removed.front()) +
                                        " to " + cli::Printable(removed.back()) + " were";
    return " " + names +
           " removed, not kept, before the new piece was written: the disk had room for one "
           "copy only.";
}

std::string PackReport::EarlierDescriptionOrChecksumsRemoved() const {
    // A file counts as removed only if NoteEarlierArchive saw it and it is missing now. If the
    // description was there and has gone, and there was no checksum file, only the sentence about
    // the description is returned. A new file that has since taken the same name yields no
    // sentence.
    const bool description =
        m_descriptionWasThere &&
        platform::KindOfEntry(m_engine.m_strDescriptionPath) == platform::EntryKind::Missing;
    const bool checksums = m_checksumsWereThere &&
                           platform::KindOfEntry(ChecksumPath()) == platform::EntryKind::Missing;
    const std::string path = cli::Printable(m_engine.m_strDescriptionPath);
    if (description && checksums) {
        return " The earlier description " + path + " and its checksum file " +
               cli::Printable(ChecksumPath()) +
               " were removed when the first piece began, so that they cannot describe or "
               "judge a mix of old and new pieces.";
    }
    if (description) {
        return " The earlier description " + path +
               " was removed when the first piece began, so that it cannot describe a mix of "
               "old and new pieces.";
    }
    if (checksums) {
        return " The earlier checksum file " + cli::Printable(ChecksumPath()) +
               " was removed when the first piece began, so that it cannot judge new pieces.";
    }
    return {};
}

std::string PackReport::DescriptionWords() const {
    return m_engine.m_bWriteChecksums == 1 ? "description or checksum file" : "description";
}

std::string PackReport::NoDescriptionFile() const {
    return m_engine.m_bWriteChecksums == 1 ? "no description file or checksum file was written"
                                           : "no description file was written";
}

// The cause is printed first and then what is left of the archive. LeftBehind has to be called
// before GiveUp abandons the run.
int PackReport::Fail(const std::string& text, const char* status) {
    m_console.Error(text);
    m_console.Error(LeftBehind());
    return GiveUp(kExitFailed, status);
}

int PackReport::CancelAtReplace(const std::string& path) {
    // Read before the pieces are removed, so that the message tells what this run had written
    // whatever the removal does to the count.
    const bool wrote = m_engine.m_nPieceCount > 0;
    // LeftBehind is not used in this ending: it would say that the pieces are kept, while here
    // they are taken away again where their disks can still be reached.
    m_engine.RemoveWrittenPieces();
    m_console.Error(cli::Printable(path) + " was left as it is" +
                    (wrote ? "; the pieces this run wrote were removed (those on disks taken out "
                             "stay there) and no " +
                                 DescriptionWords() + " was written."
                           : std::string("; nothing was written.")) +
                    EarlierDescriptionRemoved());
    return GiveUp(kExitCancelled, kAborted);
}

void PackReport::WarnAboutStrays() {
    const auto& strays = m_engine.m_strayPieces;
    if (strays.empty()) {
        return;
    }
    // Limits the length of the warning: of 7 strays the first five are named and the other 2 are
    // only counted.
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < strays.size() && i < kNamed; ++i) {
        names += (i == 0 ? "" : ", ") + cli::Printable(strays[i]);
    }
    if (strays.size() > kNamed) {
        names += " and " + engine::CountOf(strays.size() - kNamed, "more", "more");
    }
    m_console.Warning(names + " in " + platform::FolderOf(m_engine.m_strDescriptionPath) +
                      (strays.size() == 1 ? " has a piece name" : " have piece names") +
                      " beyond this archive's " +
                      engine::CountOf(m_engine.m_nPieceCount, "piece", "pieces") + "; left as " +
                      (strays.size() == 1 ? "it was" : "they were") +
                      ", not part of the archive. Remove them before copying the folder.");
}

// With created true, the text opens with the path and the reason from CreateFailure; with false
// the caller has already printed them. In both cases it goes on to say which files of the archive
// are there.
int PackReport::FailToWriteDescription(bool created) {
    const std::string& failed = m_engine.m_strFailurePath;
    const std::string text =
        created ? CreateFailure(failed, m_engine.m_strFailureReason) + " " : std::string();
    // The checksum file takes its name first; the description follows only then.
    const bool checksumsWritten =
        m_engine.m_bWriteChecksums == 1 && failed != ChecksumPath() &&
        platform::KindOfEntry(ChecksumPath()) == platform::EntryKind::RegularFile;
    // All three conditions are needed. A failure at the checksum file itself means that neither
    // file was written; a failure at the description while a regular checksum file is there means
    // that only the description is missing.
    if (checksumsWritten) {
        m_console.Error(text + "The pieces and the checksum file " +
                        cli::Printable(ChecksumPath()) + " are written, the description is not.");
    } else {
        m_console.Error(text + (m_engine.m_bWriteChecksums == 1
                                    ? "The pieces are written, the checksum file and the "
                                      "description are not."
                                    : "The pieces are written, the description is not."));
    }
    return GiveUp(kExitFailed, kError);
}

// Chooses the words for a run that stopped at a piece. Each case ends in Fail, so each also says
// what was left behind and exits with kExitFailed; the cases differ in their advice and in the
// status text.
int PackReport::FailAt(EngineResult result) {
    const std::string path = cli::Printable(m_engine.m_strFailurePath);
    switch (result) {
    // The check for existing files was made at the start, so this file has come since then and is
    // kept unless --force is given.
    case EngineResult::ReplacesFile:
        return Fail(path + " appeared after packing began and was left as it is; give "
                           "--force to replace it.",
                    kAborted);
    case EngineResult::NotAFile:
        return Fail(path + ": " + m_engine.m_strFailureReason +
                        ". Move it away, or choose another description name with -o.",
                    kAborted);
    case EngineResult::NoMemory:
        // The limit is in bytes and is divided down to whole megabytes: 8388608 is shown as 8.
        return Fail("Unable to allocate memory for a transfer buffer of " +
                        std::to_string(m_options.bufferLimit / 1048576) +
                        " MB; give a smaller --memory.",
                    kAborted);
    case EngineResult::UnexpectedEnd:
        return Fail("End of file reached before expected. " + m_options.source +
                        " became shorter while it was packed; the archive is incomplete.",
                    kError);
    case EngineResult::SourceChanged:
        return Fail(m_options.source +
                        " changed while it was packed: it is longer now than when packing "
                        "began. The piece in progress was removed; pack the file again once "
                        "nothing writes to it.",
                    kError);
    case EngineResult::CreateFailed:
        return Fail(CreateFailure(path, m_engine.m_strFailureReason), kAborted);
    case EngineResult::TooManyPieces:
        // A stream: only its end would have told the count.
        return Fail(SourceWords() + " holds more than " +
                        engine::WithThousands(CArchiveEngine::kMaxPieces) + " pieces of " +
                        engine::ByteCount(m_engine.m_nPieceSize) +
                        ", more than a description can record; packing stopped after piece " +
                        engine::WithThousands(CArchiveEngine::kMaxPieces) +
                        ". Pack it again with a larger --size.",
                    kError);
    // Shows the bare number, as SizeRefusal does, for a result that has no text of its own here.
    default:
        return Fail("Packing stopped (result " + std::to_string(static_cast<int>(result)) + ").",
                    kAborted);
    }
}
