// pack: the run's questions on the terminal.
#include "cli/PackPrompts.h"

#include "cli/CaseTwinWarning.h"
#include "cli/Console.h"
#include "cli/Leftovers.h"
#include "cli/PathNames.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

namespace {

// How the questions name the disk a file goes to: "disk 2", "disk 1", "the
// disk for the description".
std::string DiskWords(engine::DiskRequest disk, std::uint32_t piece) {
    // Tested before the piece number, which also carries a recovery disk's own number: 2 must read
    // "recovery disk 2" here, not "disk 2".
    if (disk == engine::DiskRequest::RecoveryBlank) {
        return "recovery disk " + std::to_string(piece);
    }
    // A nonzero number names the disk by itself, whichever other disk was requested, so piece 3
    // gives "disk 3". Only 0 goes on to the two wordings below.
    if (piece != 0) {
        return "disk " + std::to_string(piece);
    }
    return disk == engine::DiskRequest::Disk1Again ? "disk 1" : "the disk for the description";
}

} // namespace

PackPrompts::PackPrompts(const Options& options, Console& console, CArchiveEngine& engine,
                         PackReport& report)
    : m_options(options), m_console(console), m_engine(engine), m_report(report) {}

// The work runs on the calling thread and its result goes straight back, so a question from this
// class is not asked while a step is still running.
EngineResult PackPrompts::RunStep(const std::function<EngineResult()>& work) {
    return work();
}

void PackPrompts::QueryVolumes(const std::function<void()>& work) {
    work();
}

// The error has to be said here: PackReport ends a run stopped at a flush, or with an unflushed
// description, with the status alone and relies on this line for the reason. Whether the run goes
// on after Failed is left to the caller.
engine::Flushed PackPrompts::Flush(const std::string& path) {
    if (platform::SyncFileAndDirectory(path)) {
        return engine::Flushed::Yes;
    }
    m_console.Error(path + ": could not be flushed to its disk; do not take the disk out.");
    return engine::Flushed::Failed;
}

// Clears the progress bar first so that the question does not share its line, then returns the
// answer of Terminal::Confirm. The number is used for blank and recovery disks only; the other
// wordings are fixed.
bool PackPrompts::InsertDisk(engine::DiskRequest disk, std::uint32_t number) {
    m_console.Bar().Clear();
    switch (disk) {
    case engine::DiskRequest::Blank:
        return Terminal::Confirm("Insert Blank Disk to Continue.\nThis will be Disk " +
                                 std::to_string(number));
    case engine::DiskRequest::Disk1Again:
        return Terminal::Confirm("Insert Disk 1 Again to Continue.");
    case engine::DiskRequest::RecoveryBlank:
        return Terminal::Confirm("Insert Recovery Disk " + std::to_string(number) + " of " +
                                 std::to_string(m_options.recoveryCount) + ".");
    // Whatever request has no case above is worded as the disk for the description, so a new kind
    // of DiskRequest needs its own case or the user is asked for the wrong disk.
    default:
        return Terminal::Confirm("Insert Blank Disk for VESK (.vsk) file.");
    }
}

std::optional<std::string> PackPrompts::ChooseFolder(const engine::FolderQuestion& question) {
    using engine::FolderReason;
    const std::string disk = DiskWords(question.disk, question.piece);
    // The recovery test comes first here as in DiskWords, since piece 0 means the description only
    // when the request is not for a recovery disk.
    const std::string what =
        question.disk == engine::DiskRequest::RecoveryBlank
            ? "Recovery volume " + std::to_string(question.piece)
            : (question.piece == 0 ? std::string("The description")
                                   : "Piece " + std::to_string(question.piece));
    const std::string folder = cli::Printable(question.folder);
    switch (question.reason) {
    case FolderReason::JustMounted:
        // The folder that Enter accepts is the engine's proposal, which may differ from the mount
        // point named in the sentence.
        return AskFolder(what + " goes to " + cli::Printable(question.volume.DisplayName()) +
                             ", just mounted at " + cli::Printable(question.volume.mountPoint) +
                             ".\n",
                         question.proposed, disk);
    case FolderReason::NotThere:
        // The folder still exists, only with another disk in it, so it is offered again and Enter
        // accepts it.
        if (question.why == engine::DiskPlace::Why::AnotherDisk) {
            return AskFolder(folder + " holds another disk now.\n", question.folder, disk);
        }
        // The empty proposal makes AskFolder insist on a typed folder: Enter must not accept one
        // that has gone.
        return AskFolder(folder + " is not there any more: its disk was taken out.\n", {}, disk);
    case FolderReason::WouldReplaceSource:
        // No proposal is passed here or in the default case, because Enter would otherwise accept
        // the very folder whose file would overwrite the source or the description.
        m_console.Bar().Clear();
        return AskFolder(cli::Printable(question.path) + " would replace " +
                             cli::Printable(m_options.source) +
                             ", the file being packed; choose another folder.\n",
                         {}, disk);
    default:
        m_console.Bar().Clear();
        return AskFolder(cli::Printable(question.path) + " would be written over the description " +
                             cli::Printable(m_engine.m_strDescriptionPath) +
                             "; choose another folder.\n",
                         {}, disk);
    }
}

// Asks until there is a folder or a cancel. The proposal is returned as it was given, while a
// typed folder must first pass cli::FolderProblem and is then returned as typed. Both q and the
// end of input give nullopt, so a folder that is really named q has to be typed in another form,
// such as ./q.
std::optional<std::string> PackPrompts::AskFolder(const std::string& intro,
                                                  const std::string& proposal,
                                                  const std::string& disk) {
    const std::string ask =
        proposal.empty()
            ? "Type the folder where " + disk + " is mounted, or q cancels: "
            : "Enter uses " + cli::Printable(proposal) + ", or type a folder, q cancels: ";
    std::string question = intro + ask;
    for (;;) {
        auto answer = Terminal::Ask(question);
        if (!answer || *answer == "q" || *answer == "Q") {
            return std::nullopt;
        }
        if (answer->empty()) {
            if (!proposal.empty()) {
                return proposal;
            }
            // Enter means nothing without a proposal. The question is repeated without the intro,
            // which has been read once.
            question = ask;
            continue;
        }
        const std::string problem = cli::FolderProblem(*answer);
        if (problem.empty()) {
            return *answer;
        }
        // The problem takes the intro's place, so the next round opens with why the typed folder
        // was rejected.
        question = cli::Printable(*answer) + " " + problem + ".\n" + ask;
    }
}

// The kind changes only the wording, so that the user knows when a whole earlier archive is at
// stake and not just one piece. The unnamed last parameter has no influence on the question.
bool PackPrompts::ReplaceFile(const std::string& path, engine::PackFile kind, bool) {
    m_console.Bar().Clear();
    std::string question =
        kind == engine::PackFile::Description
            ? cli::Printable(path) +
                  " is already on this disk: the description of an earlier archive.\n"
                  "Replace that archive? Enter y to replace it, n to cancel: "
        : kind == engine::PackFile::ChecksumFile
            ? cli::Printable(path) +
                  " is already on this disk: the checksum file of an earlier archive.\n"
                  "Replace it? Enter y to replace it, n to cancel: "
            : cli::Printable(path) +
                  " is already on this disk.\nReplace it? Enter y to replace it, n to cancel: ";
    for (;;) {
        auto answer = Terminal::Ask(question);
        // End of input counts as n: at this question a file is replaced on an explicit y or yes
        // only.
        if (!answer) {
            return false;
        }
        if (*answer == "y" || *answer == "Y" || *answer == "yes") {
            return true;
        }
        if (*answer == "n" || *answer == "N" || *answer == "no" || *answer == "q") {
            return false;
        }
        // Any other answer, an empty one included, repeats the choices alone; there is no default.
        question = "Enter y to replace it, n to cancel: ";
    }
}

engine::RoomAnswer PackPrompts::AfterNoRoom(const engine::RoomQuestion& question) {
    m_console.Bar().Clear();
    const std::string number = std::to_string(question.piece);
    const std::string folder = cli::Printable(question.folder);
    // A nonzero neededFiles means that the shortage is of file entries, not of bytes. Both halves
    // of the sentence then have to switch together, or it would compare a count of files with a
    // count of bytes.
    const bool files = question.neededFiles != 0;
    const std::string room =
        files ? "room for " + engine::CountOf(question.freeFiles, "more file", "more files")
              : "room for " + engine::ByteCount(question.freeBytes);
    const std::string needed = files ? engine::CountOf(question.neededFiles, "file", "files") +
                                           " (folder entries and inodes)"
                                     : engine::WithThousands(question.neededBytes);
    // Kept in a member because Ended passes it to PackReport, which says it again when the run
    // ends without an answer. With eachDisk the shortage is that of one piece on its own disk,
    // otherwise that of the whole archive in one folder.
    m_roomSaid = question.eachDisk
                     ? "Disk " + number + " (" + folder + ") has " + room + ", but piece " +
                           number + " needs " + needed + "."
                     : folder + " has " + room + ", but the archive needs " + needed + ".";
    const std::string choices =
        question.eachDisk ? "Enter r to try another disk, w to write anyway, or q to cancel: "
                          : "Enter w to write anyway, or q to cancel: ";
    std::string asked = m_roomSaid + "\n" + choices;
    for (;;) {
        auto answer = Terminal::Ask(asked);
        // End of input is kept apart from q: PackReport ends a run without an answer as failed and
        // names --ignore-space, but a cancelled one as cancelled.
        if (!answer) {
            return engine::RoomAnswer::NoAnswer;
        }
        if (*answer == "w" || *answer == "W") {
            return engine::RoomAnswer::WriteAnyway;
        }
        // Accepted only when it was offered: with the whole archive going to one folder, r just
        // repeats the choices.
        if (question.eachDisk && (*answer == "r" || *answer == "R")) {
            return engine::RoomAnswer::AnotherDisk;
        }
        if (*answer == "q" || *answer == "Q") {
            return engine::RoomAnswer::Cancel;
        }
        asked = choices;
    }
}

// Warns without asking and returns true in every case. For a cluster size of 2048 and blocks of
// 4096 it advises --cluster 4096; that last number is written with to_string, as plain digits that
// can be typed as the option's value.
bool PackPrompts::BlocksLargerThanClusters(const std::string& folder, std::uint64_t blockSize) {
    m_console.Warning(cli::Printable(folder) + " allocates in blocks of " +
                      engine::ByteCount(blockSize) + ", more than the cluster size of " +
                      engine::ByteCount(m_engine.m_nClusterSize) +
                      ": the room kept for the description on disk 1 may be too small. Give "
                      "--cluster " +
                      std::to_string(blockSize) + " to keep room by that size.");
    return true;
}

void PackPrompts::PiecesStarting() {
    cli::WarnAboutCaseTwins(m_engine, m_console);
    // Only a source that is not streamed has its length and piece count known by now, so only then
    // can the bar start with real totals.
    if (m_engine.m_bSourceStreamed == 0) {
        m_console.Bar().Start(m_engine.m_nPlannedPieces, m_engine.m_nSourceLength);
        return;
    }
    const std::string source =
        m_options.source == "-" ? std::string("Standard input") : cli::Printable(m_options.source);
    m_console.Note(source + " is read to its end and its pieces counted there: no room is kept "
                            "for the description on disk 1 (as with --no-include).");
    m_console.Bar().Start(0, 0); // neither count is known before the end
}

void PackPrompts::AfterStep() {
    // m_leftoversSaid carries the number of leftovers already reported from one step to the next.
    cli::SayLeftoversRemoved(m_console, m_engine, m_leftoversSaid);
    // The steps that follow the last piece write other files, so the bar is left alone once
    // PieceWritten has seen that piece.
    if (!m_allPieces) {
        m_console.Bar().Update(m_engine.m_nPieceCount, m_engine.m_nBytesRead);
    }
}

void PackPrompts::PieceWritten(std::uint32_t, bool last) {
    m_allPieces = last;
}

void PackPrompts::DiskFull(std::uint32_t number, const std::string& folder) {
    const std::string n = std::to_string(number);
    // A disk that went away is out of reach, so the text says that the partial piece was given up;
    // on a full disk it could still be removed. In both cases the piece starts again from its
    // first byte on the next disk.
    if (m_engine.m_bDiskRemoved == 1) {
        m_console.Error("Disk " + n + " (" + cli::Printable(folder) + ") went away while piece " +
                        n + " was written (" + m_engine.m_strFailureReason +
                        "); what was written of it was given up. Put the disk in again, "
                        "or another: the piece is written whole there.");
    } else {
        m_console.Error("Disk " + n + " (" + cli::Printable(folder) + ") filled up while piece " +
                        n +
                        " was written; what was written of it was removed. Put in another disk: "
                        "the piece is written whole there.");
    }
}

void PackPrompts::DescriptionDiskFull() {
    // Decides the files named and also the closing "both" or "it", so the two stay in agreement.
    const bool both = m_engine.m_bWriteChecksums == 1;
    const std::string files = both ? "the description and the checksum file" : "the description";
    const std::string folder = cli::Printable(platform::FolderOf(m_engine.m_strFailurePath));
    m_console.Error(
        cli::Printable(m_engine.m_strFailurePath) + ": " + m_engine.m_strFailureReason + ". " +
        (m_engine.m_bDiskRemoved == 1 ? "The disk went away before " + files + " were written"
                                      : folder + " has no room for " + files) +
        "; nothing of them was left there. Put in another disk for " + (both ? "both." : "it."));
}

// RunPackCommand reads this status through Status() once the run has returned, so it must be set
// here for every ending. m_roomSaid is still empty when no question about room was asked.
void PackPrompts::Ended(const engine::PackEnding& ending) {
    m_status = m_report.Ended(ending, m_roomSaid);
}
