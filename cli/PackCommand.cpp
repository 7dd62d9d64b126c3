// pack: the New command's run, with the prompts on the terminal.
#include "cli/PackCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Leftovers.h"
#include "cli/PathNames.h"
#include "cli/ProgressTicker.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/DiskPlace.h"
#include "engine/PieceNames.h"
#include "engine/StatusTexts.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCreated = engine::kArchiveCreated;
constexpr const char* kAborted = engine::kArchiveAborted;
constexpr const char* kDescriptionAborted = engine::kNewArchiveAborted;
constexpr const char* kError = engine::kErrorCreating;

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A folder the way the mount table writes it: absolute, links resolved; "" when it is not there.
std::string Canonical(const std::string& folder) {
    return platform::CanonicalPath(folder);
}

class PackRun {
public:
    PackRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    int Steps();
    // Writes the pieces one after another, asking for each disk with --prompt.
    int PackPieces();
    // --prompt: asks for the disk of the next piece and finds the folder it is
    // mounted at; false when the user cancelled.
    bool AskForDisk();
    // After a disk question: the folder a disk that appeared since before was
    // made is mounted at, or before's folder when the same disk is still there,
    // or a folder the user types; nullopt when the user cancelled.
    // what: "Piece 2", "The description"; disk: "disk 2", as the questions name them.
    std::optional<std::string> FindDisk(const engine::DiskPlace& before, const std::string& what,
                                        const std::string& disk);
    // Asks for a folder; Enter takes proposal when there is one.
    std::optional<std::string> AskFolder(const std::string& intro, const std::string& proposal,
                                         const std::string& disk);
    // The next piece does not fit where it would go (NoRoom): another disk,
    // write anyway, or cancel. False when the run ends (status says how).
    bool ChooseAfterNoRoom(int& status);
    // A new folder would put the next piece over the source or the description:
    // says so and asks for another. False when the user cancelled.
    bool AskAnotherFolder(const std::string& problem);
    // Disk 1 takes whole blocks of its file system: the room kept for the
    // description may be too small when they are larger than the cluster size.
    void WarnAboutBlockSize();
    // Asks for the description's disk and finds the folder it goes to there,
    // never one where it would replace the source; nullopt when the user cancelled.
    std::optional<std::string> DescriptionFolder();
    // Says why the run cannot go on after a piece, and gives up.
    int FailAt(EngineResult result);
    // False when -o cannot be used; that has been said.
    bool SetParameters();
    int Refuse(EngineResult result);
    int RefuseExisting(const CArchiveEngine::NameList& existing);
    // Ends a run that did not finish: what is half written is removed, every file closed.
    int GiveUp(int status, const char* text);
    // Says what went wrong and what of the run is left, then gives up.
    int Fail(const std::string& text, const char* status);
    // What a run that stopped leaves: the pieces it completed, no description.
    std::string LeftBehind() const;
    // A sentence when the run removed the description (or the checksum file)
    // of the archive it replaces, and one for earlier pieces it removed before
    // writing over them.
    std::string EarlierDescriptionRemoved() const;
    std::string EarlierDescriptionOrChecksumsRemoved() const;
    std::string EarlierPiecesRemoved() const;
    // The description or the checksum file found no room (DiskFull): with
    // --prompt both are asked for on another disk, without it the run ends
    // with the pieces kept.
    int DescriptionToAnotherDisk();
    // What a run that stops before its end does not write: "description", or
    // "description or checksum file" with checksums.
    std::string DescriptionWords() const;
    // "no description file was written", with the checksum file with checksums.
    std::string NoDescriptionFile() const;
    std::string ChecksumPath() const {
        return engine::ChecksumFile::PathFor(m_engine.m_strDescriptionPath);
    }
    bool ConfirmBlankDisk();
    // What a file found where the run would write is to the question about it.
    enum class Found { Piece, Description, ChecksumFile };
    Found KindOfTarget(const std::string& path) const;
    // --prompt: a file the next piece, the description or the checksum file
    // would replace is on the disk.
    bool ConfirmReplace(const std::string& path, Found kind);
    // --prompt, at the description's disk: the earlier archive's description or
    // checksum file there is asked about; with --no-checksum an earlier checksum
    // file goes, so that it never judges these pieces. False when the run ends
    // (status holds how).
    bool ClearDescriptionDisk(const std::string& path, int& status);
    // Says that the description or the checksum file (m_strFailurePath) could
    // not be written; created: say why it could not be created.
    int FailToWriteDescription(bool created = true);
    // With checksums: false when the checksum file's name is too long for its folder
    // (then that has been said), before anything is written.
    bool ChecksumNameFits();
    // False when Windows cannot create the description, a piece or the checksum
    // file under its name as it is (then that has been said), before anything
    // is written.
    bool NamesCanBeCreated();
    int CancelAtReplace(const std::string& path);
    // Flushes a finished file and its directory entry before the disk is taken out.
    bool Flush(const std::string& path);
    // The piece written last.
    std::string PiecePath() const { return m_engine.PackPiecePath(m_engine.m_nPieceCount); }
    std::string NextPieceNumber() const { return std::to_string(m_engine.m_nPieceCount + 1); }
    // Notes the piece just written: where it lies, and for piece 1 which disk it is on.
    void PieceWritten();
    std::string CreateFailure(const std::string& path, const std::string& reason) const;
    void WarnAboutStrays();
    int Finish();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    bool m_descriptionWasThere = false;
    bool m_checksumsWereThere = false;
    std::vector<std::string> m_piecePaths; // the pieces written, where they lie
    engine::DiskPlace m_disk1;             // where piece 1 went, and on which disk
    std::size_t m_leftoversSaid = 0;       // of the engine's m_removedLeftovers
};

bool PackRun::SetParameters() {
    std::string description = m_options.description;
    std::string sourceName = platform::FileNameOf(m_options.source);
    const std::string defaultName = cli::StemOf(sourceName) + ".vsk";
    if (description.empty()) {
        description = platform::JoinPath(".", defaultName);
    } else if (cli::EndsWithSeparator(description)) {
        // DIR/ can only mean a folder: never a description named ".vsk".
        const std::string folder = cli::WithoutTrailingSeparators(description);
        const std::string problem = cli::FolderProblem(folder);
        if (!problem.empty()) {
            m_console.Error("-o " + description + ": the folder " + folder + " " + problem +
                            "; create it first, or give the description's file name. Nothing "
                            "was written.");
            m_console.FailureStatus(kError);
            return false;
        }
        description = folder == std::string(1, platform::kPathSeparator)
                          ? folder + defaultName
                          : platform::JoinPath(folder, defaultName);
    } else if (cli::IsDirectory(description)) {
        description = platform::JoinPath(description, defaultName);
    }
    m_engine.m_nClusterSize = m_options.clusterSize;
    m_engine.m_nPieceSize = m_options.pieceSize;
    m_engine.m_nFormat = m_options.textForm ? DescriptionFormat::Text : DescriptionFormat::Binary;
    m_engine.m_bIncludeDescription = m_options.includeDescription ? 1 : 0;
    m_engine.m_bPromptEachPiece = m_options.promptEachPiece ? 1 : 0;
    m_engine.m_nMemoryIndex = m_options.memoryIndex;
    m_engine.m_nBufferLimit = m_options.bufferLimit;
    m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
    m_engine.m_bCheckFreeSpace = m_options.ignoreSpace ? 0 : 1;
    m_engine.m_bWriteChecksums = m_options.writeChecksums ? 1 : 0;
    m_engine.m_bWholeFileChecksum = m_options.wholeFileChecksum ? 1 : 0;
    m_engine.m_strSourcePath = m_options.source;
    m_engine.m_strSourceName = sourceName;
    m_engine.m_strDescriptionPath = description;
    m_engine.m_strDescriptionName = platform::FileNameOf(description);
    return true;
}

std::string PackRun::CreateFailure(const std::string& path, const std::string& reason) const {
    if (reason == std::strerror(ENAMETOOLONG)) {
        return path + ": " + reason +
               "; choose a shorter description name with -o (the pieces take its name and a "
               "number).";
    }
    return path + ": cannot be created. " + reason + ".";
}

// BeginPack refused: nothing was written and nothing is open.
int PackRun::Refuse(EngineResult result) {
    const std::string& source = m_options.source;
    switch (result) {
    case EngineResult::OpenFailed:
        m_console.Error(source + ": " + m_engine.m_strFailureReason);
        break;
    case EngineResult::EmptySource:
        m_console.Error(source + " is empty: there is nothing to pack.");
        break;
    case EngineResult::TooManyPieces:
        m_console.Error("At this size the file needs more than " +
                        engine::WithThousands(CArchiveEngine::kMaxPieces) +
                        " pieces; choose a larger --size.");
        break;
    case EngineResult::PieceTooSmall:
        m_console.Error("A piece of " + std::to_string(m_engine.m_nPieceSize) +
                        " bytes leaves no room beside the " +
                        std::to_string(m_engine.m_nDescriptionReserve) +
                        " bytes kept for the description on the first disk; choose a larger "
                        "--size, a smaller --cluster, or --no-include.");
        break;
    case EngineResult::ChecksumsDoNotFit:
        m_console.Error("At this size the checksum file, a line for each piece, cannot fit on the "
                        "first disk beside the first piece and the description; give "
                        "--no-include to keep no room for them there (with --prompt they then go "
                        "onto a disk of their own), choose a larger --size, or give "
                        "--no-checksum to write no checksum file (then nothing proves that a "
                        "piece belongs to this archive).");
        break;
    case EngineResult::OverwritesSource:
        m_console.Error("The description " + m_engine.m_strDescriptionPath +
                        " or one of its pieces would replace " + source +
                        "; choose another description with -o.");
        break;
    case EngineResult::DescriptionIsPiece:
        m_console.Error("The description " + m_engine.m_strDescriptionPath +
                        " would be written over one of its own pieces; give it another name "
                        "with -o, such as " +
                        cli::StemOf(m_engine.m_strSourceName) + ".vsk.");
        break;
    case EngineResult::NameNotInText:
        m_console.Error("The name " + cli::Printable(m_engine.m_strSourceName) +
                        " cannot be kept in a text description (it is longer than " +
                        std::to_string(CArchiveEngine::kMaxTextLine) +
                        " bytes, or holds a line break or a zero byte); drop --text to write the "
                        "binary form.");
        break;
    case EngineResult::NotAFile:
        m_console.Error(cli::Printable(m_engine.m_strFailurePath) + ": " +
                        m_engine.m_strFailureReason +
                        ". Move it away, or choose another description name with -o.");
        break;
    case EngineResult::ArchiveBusy:
        m_console.Error(cli::Printable(m_engine.m_strFailurePath) + ": " +
                        m_engine.m_strFailureReason +
                        (m_engine.ArchiveHeldByAnotherRun()
                             ? ". Wait until that run has ended, or choose another description "
                               "name with -o."
                             : "."));
        break;
    default:
        m_console.Error("Packing could not start (result " +
                        std::to_string(static_cast<int>(result)) + ").");
        break;
    }
    m_console.Error("Nothing was written.");
    return GiveUp(kExitFailed, kError);
}

int PackRun::RefuseExisting(const CArchiveEngine::NameList& existing) {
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

int PackRun::GiveUp(int status, const char* text) {
    m_engine.AbandonRun();
    m_engine.CloseSource();
    m_console.FailureStatus(text);
    return status;
}

std::string PackRun::LeftBehind() const {
    std::string text;
    const std::uint32_t count = m_engine.m_nPieceCount;
    const bool onDisks = m_engine.m_bPromptEachPiece == 1;
    // Each where it was written: the disks may have had folders of their own.
    const bool listed = count > 0 && m_piecePaths.size() == count;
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
    return text + EarlierDescriptionRemoved();
}

std::string PackRun::EarlierDescriptionRemoved() const {
    return EarlierDescriptionOrChecksumsRemoved() + EarlierPiecesRemoved();
}

std::string PackRun::EarlierPiecesRemoved() const {
    const auto& removed = m_engine.m_removedEarlier;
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

std::string PackRun::EarlierDescriptionOrChecksumsRemoved() const {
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

std::string PackRun::DescriptionWords() const {
    return m_engine.m_bWriteChecksums == 1 ? "description or checksum file" : "description";
}

std::string PackRun::NoDescriptionFile() const {
    return m_engine.m_bWriteChecksums == 1 ? "no description file or checksum file was written"
                                           : "no description file was written";
}

int PackRun::Fail(const std::string& text, const char* status) {
    m_console.Error(text);
    m_console.Error(LeftBehind());
    return GiveUp(kExitFailed, status);
}

bool PackRun::ConfirmBlankDisk() {
    m_console.Bar().Clear();
    return Terminal::Confirm("Insert Blank Disk to Continue.\nThis will be Disk " +
                             std::to_string(m_engine.m_nPieceCount + 1));
}

PackRun::Found PackRun::KindOfTarget(const std::string& path) const {
    if (path == m_engine.m_strDescriptionPath) {
        return Found::Description;
    }
    return path == ChecksumPath() ? Found::ChecksumFile : Found::Piece;
}

bool PackRun::ConfirmReplace(const std::string& path, Found kind) {
    m_console.Bar().Clear();
    std::string question =
        kind == Found::Description
            ? cli::Printable(path) +
                  " is already on this disk: the description of an earlier archive.\n"
                  "Replace that archive? Enter y to replace it, n to cancel: "
        : kind == Found::ChecksumFile
            ? cli::Printable(path) +
                  " is already on this disk: the checksum file of an earlier archive.\n"
                  "Replace it? Enter y to replace it, n to cancel: "
            : cli::Printable(path) +
                  " is already on this disk.\nReplace it? Enter y to replace it, n to cancel: ";
    for (;;) {
        auto answer = Terminal::Ask(question);
        if (!answer) {
            return false;
        }
        if (*answer == "y" || *answer == "Y" || *answer == "yes") {
            return true;
        }
        if (*answer == "n" || *answer == "N" || *answer == "no" || *answer == "q") {
            return false;
        }
        question = "Enter y to replace it, n to cancel: ";
    }
}

int PackRun::CancelAtReplace(const std::string& path) {
    const bool wrote = m_engine.m_nPieceCount > 0;
    m_engine.RemoveWrittenPieces();
    m_console.Error(cli::Printable(path) + " was left as it is" +
                    (wrote ? "; the pieces this run wrote were removed (those on disks taken out "
                             "stay there) and no " +
                                 DescriptionWords() + " was written."
                           : std::string("; nothing was written.")) +
                    EarlierDescriptionRemoved());
    return GiveUp(kExitCancelled, kAborted);
}

bool PackRun::Flush(const std::string& path) {
    if (platform::SyncFileAndDirectory(path)) {
        return true;
    }
    m_console.Error(path + ": could not be flushed to its disk; do not take the disk out.");
    return false;
}

void PackRun::WarnAboutStrays() {
    const auto& strays = m_engine.m_strayPieces;
    if (strays.empty()) {
        return;
    }
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < strays.size() && i < kNamed; ++i) {
        names += (i == 0 ? "" : ", ") + cli::Printable(strays[i]);
    }
    if (strays.size() > kNamed) {
        names += " and " + Count(strays.size() - kNamed, "more", "more");
    }
    m_console.Warning(names + " in " + platform::FolderOf(m_engine.m_strDescriptionPath) +
                      (strays.size() == 1 ? " has a piece name" : " have piece names") +
                      " beyond this archive's " + Count(m_engine.m_nPieceCount, "piece", "pieces") +
                      "; left as " + (strays.size() == 1 ? "it was" : "they were") +
                      ", not part of the archive. Remove them before copying the folder.");
}

void PackRun::PieceWritten() {
    m_piecePaths.push_back(PiecePath());
    if (m_engine.m_nPieceCount == 1) {
        m_disk1.RememberPlace(m_engine.CurrentPackDir());
    }
}

std::optional<std::string> PackRun::AskFolder(const std::string& intro, const std::string& proposal,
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
            question = ask;
            continue;
        }
        const std::string problem = cli::FolderProblem(*answer);
        if (problem.empty()) {
            return *answer;
        }
        question = cli::Printable(*answer) + " " + problem + ".\n" + ask;
    }
}

std::optional<std::string> PackRun::FindDisk(const engine::DiskPlace& before,
                                             const std::string& what, const std::string& disk) {
    const engine::DiskPlace::Found found = before.Find();
    if (found.finding == engine::DiskPlace::Finding::Same) {
        return found.folder;
    }
    if (found.finding == engine::DiskPlace::Finding::Propose) {
        const platform::Volume& volume = found.volume;
        return AskFolder(what + " goes to " + cli::Printable(volume.DisplayName()) +
                             ", just mounted at " + cli::Printable(volume.mountPoint) + ".\n",
                         found.folder, disk);
    }
    const std::string folder = cli::Printable(before.Folder());
    if (found.why == engine::DiskPlace::Why::AnotherDisk) {
        return AskFolder(folder + " holds another disk now.\n", before.Folder(), disk);
    }
    return AskFolder(folder + " is not there any more: its disk was taken out.\n", {}, disk);
}

bool PackRun::AskForDisk() {
    engine::DiskPlace before;
    before.Remember(m_engine.CurrentPackDir());
    if (!ConfirmBlankDisk()) {
        return false;
    }
    const std::string number = NextPieceNumber();
    auto folder = FindDisk(before, "Piece " + number, "disk " + number);
    if (!folder) {
        return false;
    }
    m_engine.m_strNextPackDir = *folder;
    return true;
}

bool PackRun::AskAnotherFolder(const std::string& problem) {
    m_console.Bar().Clear();
    auto folder = AskFolder(problem + "\n", {}, "disk " + NextPieceNumber());
    if (!folder) {
        return false;
    }
    m_engine.m_strNextPackDir = *folder;
    return true;
}

bool PackRun::ChooseAfterNoRoom(int& status) {
    m_console.Bar().Clear();
    const bool eachDisk = m_engine.m_bPromptEachPiece == 1;
    const std::string number = NextPieceNumber();
    const std::string folder = cli::Printable(m_engine.m_strFailurePath);
    const bool files = m_engine.m_nNeededFiles != 0;
    const std::string room =
        files ? "room for " + Count(m_engine.m_nFreeFiles, "more file", "more files")
              : "room for " + engine::ByteCount(m_engine.m_nFreeBytes);
    const std::string needed =
        files ? Count(m_engine.m_nNeededFiles, "file", "files") + " (folder entries and inodes)"
              : engine::WithThousands(m_engine.m_nNeededBytes);
    const std::string said =
        eachDisk ? "Disk " + number + " (" + folder + ") has " + room + ", but piece " + number +
                       " needs " + needed + "."
                 : folder + " has " + room + ", but the archive needs " + needed + ".";
    engine::DiskPlace before;
    if (eachDisk) {
        before.Remember(m_engine.CurrentPackDir());
    }
    const std::string choices =
        eachDisk ? "Enter r to try another disk, w to write anyway, or q to cancel: "
                 : "Enter w to write anyway, or q to cancel: ";
    std::string question = said + "\n" + choices;
    for (;;) {
        auto answer = Terminal::Ask(question);
        if (!answer) {
            // No answer to be had: a script, or input that has ended.
            const std::string remedy =
                eachDisk ? " Put in a disk with more room"
                         : " Free some room, or choose a folder with more with -o";
            status = Fail(said + remedy +
                              "; give --ignore-space to write all the same (for a file system "
                              "that compresses, or reports its free space wrongly).",
                          kError);
            return false;
        }
        if (*answer == "w" || *answer == "W") {
            m_engine.m_bIgnoreFreeSpace = 1;
            return true;
        }
        if (eachDisk && (*answer == "r" || *answer == "R")) {
            m_engine.m_bReplaceExisting = m_options.force ? 1 : 0; // asked again on each disk
            auto found = FindDisk(before, "Piece " + number, "disk " + number);
            if (!found) {
                m_console.Error(LeftBehind());
                status = GiveUp(kExitCancelled, kAborted);
                return false;
            }
            m_engine.m_strNextPackDir = *found;
            return true;
        }
        if (*answer == "q" || *answer == "Q") {
            m_console.Error(LeftBehind());
            status = GiveUp(kExitCancelled, kAborted);
            return false;
        }
        question = choices;
    }
}

void PackRun::WarnAboutBlockSize() {
    if (m_engine.m_bIncludeDescription != 1) {
        return;
    }
    const std::string folder = m_engine.CurrentPackDir();
    const auto space = platform::MountedVolumes::SpaceAt(folder);
    if (!space || space->blockSize <= m_engine.m_nClusterSize) {
        return;
    }
    // A folder on a fixed disk is no disk of the archive unless --prompt says so.
    if (m_engine.m_bPromptEachPiece != 1) {
        const auto volume = platform::MountedVolumes::Holding(Canonical(folder));
        if (!volume || !volume->removable) {
            return;
        }
    }
    m_console.Warning(cli::Printable(folder) + " allocates in blocks of " +
                      engine::ByteCount(space->blockSize) + ", more than the cluster size of " +
                      engine::ByteCount(m_engine.m_nClusterSize) +
                      ": the room kept for the description on disk 1 may be too small. Give "
                      "--cluster " +
                      std::to_string(space->blockSize) + " to keep room by that size.");
}

std::optional<std::string> PackRun::DescriptionFolder() {
    const bool disk1 = m_engine.m_bIncludeDescription == 1;
    // Disk 1 is known by the piece written to it; a blank disk goes into the
    // drive the last piece was written in.
    engine::DiskPlace before = disk1 ? m_disk1 : engine::DiskPlace();
    if (disk1) {
        before.WatchFromNow();
    } else {
        before.Remember(m_engine.CurrentPackDir());
    }
    if (!Terminal::Confirm(disk1 ? "Insert Disk 1 Again to Continue."
                                 : "Insert Blank Disk for VESK (.vsk) file.")) {
        return std::nullopt;
    }
    const std::string disk = disk1 ? "disk 1" : "the disk for the description";
    auto folder = FindDisk(before, "The description", disk);
    while (folder) {
        const std::string path =
            platform::JoinPath(*folder, platform::FileNameOf(m_engine.m_strDescriptionPath));
        if (!platform::MightBeSameFile(path, m_engine.m_strSourcePath)) {
            return folder;
        }
        folder =
            AskFolder(cli::Printable(path) + " would replace " + cli::Printable(m_options.source) +
                          ", the file being packed; choose another folder.\n",
                      {}, disk);
    }
    return folder;
}

int PackRun::Finish() {
    if (m_engine.m_bPromptEachPiece == 1) {
        if (!Flush(PiecePath())) {
            return GiveUp(kExitFailed, kDescriptionAborted);
        }
        m_console.Bar().Clear();
        const auto folder = DescriptionFolder();
        if (!folder) {
            m_console.Error("The pieces stay on their disks; " + NoDescriptionFile() + ".");
            return GiveUp(kExitCancelled, kDescriptionAborted);
        }
        // Written where its disk is now; named as given when that is where it was.
        std::string path = m_engine.m_strDescriptionPath;
        if (!platform::IsSameFile(*folder, platform::FolderOf(path))) {
            path = platform::JoinPath(*folder, platform::FileNameOf(path));
            m_engine.m_strNextPackDir = *folder;
        }
        int status = kExitFailed;
        if (!ClearDescriptionDisk(path, status)) {
            return status;
        }
    }
    try {
        const EngineResult written = m_engine.WriteDescription();
        cli::SayLeftoversRemoved(m_console, m_engine, m_leftoversSaid);
        if (written == EngineResult::DiskFull) {
            return DescriptionToAnotherDisk();
        }
        if (written != EngineResult::Ok) {
            return FailToWriteDescription();
        }
    } catch (const platform::FileError& error) {
        // The checksum file takes its name before the description: a disk that
        // filled up at the description has the checksum file already.
        m_console.FileFailure(error);
        m_engine.m_strFailurePath = error.Path();
        m_engine.m_strFailureReason = error.Reason();
        return FailToWriteDescription(false);
    }
    // Both are on the disk before it may be taken out.
    if (m_engine.m_bPromptEachPiece == 1 &&
        (!Flush(m_engine.m_strDescriptionPath) ||
         (m_engine.m_bWriteChecksums == 1 && !Flush(ChecksumPath())))) {
        return GiveUp(kExitFailed, kError);
    }
    WarnAboutStrays();
    m_console.Status(kCreated);
    return kExitDone;
}

int PackRun::DescriptionToAnotherDisk() {
    const bool both = m_engine.m_bWriteChecksums == 1;
    const std::string files = both ? "the description and the checksum file" : "the description";
    for (;;) {
        const std::string folder = cli::Printable(platform::FolderOf(m_engine.m_strFailurePath));
        const std::string why =
            cli::Printable(m_engine.m_strFailurePath) + ": " + m_engine.m_strFailureReason + ".";
        if (m_engine.m_bPromptEachPiece != 1) {
            m_console.Error(why + " " + folder + " has no room for " + files +
                            "; nothing of them was left there. The pieces are kept, but they are "
                            "no archive without " +
                            (both ? "them" : "it") +
                            ": free some room and pack again, or pack with --prompt to put " +
                            (both ? "them on a disk of their own." : "it on a disk of its own.") +
                            EarlierDescriptionRemoved());
            return GiveUp(kExitFailed, kError);
        }
        m_console.Error(why + " " +
                        (m_engine.m_bDiskRemoved == 1
                             ? "The disk went away before " + files + " were written"
                             : folder + " has no room for " + files) +
                        "; nothing of them was left there. Put in another disk for " +
                        (both ? "both." : "it."));
        engine::DiskPlace before;
        before.Remember(platform::FolderOf(m_engine.m_strFailurePath));
        m_console.Bar().Clear();
        std::optional<std::string> found;
        if (Terminal::Confirm("Insert Blank Disk for VESK (.vsk) file.")) {
            found = FindDisk(before, "The description", "the disk for the description");
        }
        if (!found) {
            m_console.Error("The pieces stay on their disks; " + NoDescriptionFile() + ".");
            return GiveUp(kExitCancelled, kDescriptionAborted);
        }
        const std::string path =
            platform::JoinPath(*found, platform::FileNameOf(m_engine.m_strDescriptionPath));
        if (platform::MightBeSameFile(path, m_engine.m_strSourcePath)) {
            m_console.Error(cli::Printable(path) + " would replace " +
                            cli::Printable(m_options.source) +
                            ", the file being packed; put in another disk.");
            continue;
        }
        m_engine.m_bReplaceExisting = m_options.force ? 1 : 0; // asked again on this disk
        int status = kExitFailed;
        if (!ClearDescriptionDisk(path, status)) {
            return status;
        }
        m_engine.m_strNextPackDir = *found;
        const EngineResult written = m_engine.WriteDescription();
        if (written == EngineResult::DiskFull) {
            continue;
        }
        if (written != EngineResult::Ok) {
            return FailToWriteDescription();
        }
        if (!Flush(m_engine.m_strDescriptionPath) ||
            (m_engine.m_bWriteChecksums == 1 && !Flush(ChecksumPath()))) {
            return GiveUp(kExitFailed, kError);
        }
        WarnAboutStrays();
        m_console.Status(kCreated);
        return kExitDone;
    }
}

bool PackRun::ClearDescriptionDisk(const std::string& path, int& status) {
    // The disk now in the drive may hold another archive's description or checksum file.
    const std::string checksums = engine::ChecksumFile::PathFor(path);
    for (const std::string& found : {path, checksums}) {
        if (m_engine.m_bReplaceExisting == 1 ||
            platform::KindOfEntry(found) == platform::EntryKind::Missing) {
            continue; // replacing that archive's description takes its checksum file too
        }
        if (!ConfirmReplace(found, found == path ? Found::Description : Found::ChecksumFile)) {
            m_console.Error(cli::Printable(found) +
                            " was left as it is; the pieces stay on their disks and " +
                            NoDescriptionFile() + ".");
            status = GiveUp(kExitCancelled, kDescriptionAborted);
            return false;
        }
        m_engine.m_bReplaceExisting = 1;
    }
    // With --no-checksum nothing takes its place: it goes, so that it never judges
    // these pieces. A folder or the like of that name is not read as one.
    const platform::EntryKind kind = platform::KindOfEntry(checksums);
    std::string reason;
    if (m_engine.m_bWriteChecksums == 0 &&
        (kind == platform::EntryKind::RegularFile || kind == platform::EntryKind::SymbolicLink) &&
        !platform::RemoveFile(checksums, &reason)) {
        m_console.Error(cli::Printable(checksums) + ": cannot be removed. " + reason +
                        ". It is an earlier archive's and would judge these pieces; the pieces "
                        "stay on their disks and no description was written.");
        status = GiveUp(kExitFailed, kError);
        return false;
    }
    return true;
}

int PackRun::FailToWriteDescription(bool created) {
    const std::string& failed = m_engine.m_strFailurePath;
    const std::string text =
        created ? CreateFailure(failed, m_engine.m_strFailureReason) + " " : std::string();
    // The checksum file takes its name first; the description follows only then.
    const bool checksumsWritten =
        m_engine.m_bWriteChecksums == 1 && failed != ChecksumPath() &&
        platform::KindOfEntry(ChecksumPath()) == platform::EntryKind::RegularFile;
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

bool PackRun::ChecksumNameFits() {
    const std::string name = platform::FileNameOf(ChecksumPath());
    const std::size_t most =
        platform::LongestNameIn(platform::FolderOf(m_engine.m_strDescriptionPath));
    if (m_engine.m_bWriteChecksums == 0 || most == 0 || platform::NameLength(name) <= most) {
        return true;
    }
    m_console.Error("The checksum file's name " + cli::Printable(name) + " would be " +
                    engine::ByteCount(name.size()) + " long, more than the " +
                    std::to_string(most) +
                    " a name may have there; choose a shorter description name with -o. "
                    "Nothing was written.");
    m_console.FailureStatus(kError);
    return false;
}

bool PackRun::NamesCanBeCreated() {
    const std::string description = platform::FileNameOf(m_engine.m_strDescriptionPath);
    std::vector<std::pair<std::string, std::string>> names = {
        {"the description's name", description},
        {"the first piece's name", engine::PieceBase(description) + engine::FormatPieceNumber(1)},
    };
    if (m_engine.m_bWriteChecksums != 0) {
        names.emplace_back("the checksum file's name", platform::FileNameOf(ChecksumPath()));
    }
    for (const auto& [what, name] : names) {
        const std::string why = platform::WhyNameCannotBeCreated(name);
        if (!why.empty()) {
            m_console.Error("-o " + cli::Printable(m_engine.m_strDescriptionPath) + ": " + what +
                            " " + cli::Printable(name) + " " + why +
                            "; choose another description name with -o. Nothing was written.");
            m_console.FailureStatus(kError);
            return false;
        }
    }
    return true;
}

int PackRun::Steps() {
    if (!SetParameters() || !NamesCanBeCreated() || !ChecksumNameFits()) {
        return kExitFailed;
    }
    m_descriptionWasThere =
        platform::KindOfEntry(m_engine.m_strDescriptionPath) != platform::EntryKind::Missing;
    m_checksumsWereThere = platform::KindOfEntry(ChecksumPath()) != platform::EntryKind::Missing;
    EngineResult result = m_engine.BeginPack(m_engine.m_strSourcePath, m_engine.m_strSourceName,
                                             m_engine.m_strDescriptionPath,
                                             m_engine.m_strDescriptionName, m_engine.m_nPieceSize);
    if (result != EngineResult::Ok) {
        return Refuse(result);
    }
    // Without --prompt every file lies in the folder now: refuse before the
    // first byte. With it, each disk is looked at when it is in the drive.
    if (m_engine.m_bPromptEachPiece == 0 && !m_options.force) {
        CArchiveEngine::NameList existing = m_engine.ExistingTargets();
        if (!existing.empty()) {
            return RefuseExisting(existing);
        }
    }
    if (m_engine.m_bPromptEachPiece == 1 && !ConfirmBlankDisk()) {
        return GiveUp(kExitCancelled, kAborted);
    }
    WarnAboutBlockSize();
    m_console.Bar().Start(m_engine.m_nPlannedPieces, m_engine.m_nSourceLength);
    const ProgressTicker ticker(m_console.Bar(), m_engine.m_copyCounter);
    return PackPieces();
}

int PackRun::PackPieces() {
    const bool eachDisk = m_engine.m_bPromptEachPiece == 1;
    for (;;) {
        const EngineResult result = m_engine.PackNextPiece();
        cli::SayLeftoversRemoved(m_console, m_engine, m_leftoversSaid);
        m_console.Bar().Update(m_engine.m_nPieceCount, m_engine.m_nBytesRead);
        int status = kExitFailed;
        switch (result) {
        case EngineResult::NextPiece:
            PieceWritten();
            if (eachDisk) {
                m_engine.m_bReplaceExisting = m_options.force ? 1 : 0; // asked again on each disk
                if (!Flush(PiecePath())) {
                    return GiveUp(kExitFailed, kAborted);
                }
                if (!AskForDisk()) {
                    return GiveUp(kExitCancelled, kAborted);
                }
            }
            continue;
        case EngineResult::Finished:
            PieceWritten();
            if (eachDisk) {
                m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
            }
            return Finish();
        case EngineResult::ReplacesFile:
            if (eachDisk) {
                const std::string& path = m_engine.m_strFailurePath;
                if (!ConfirmReplace(path, KindOfTarget(path))) {
                    return CancelAtReplace(path);
                }
                m_engine.m_bReplaceExisting = 1;
                continue; // the same piece again
            }
            break; // it was not there when the run looked before the first piece
        case EngineResult::NoRoom:
            if (!ChooseAfterNoRoom(status)) {
                return status;
            }
            continue;
        case EngineResult::DiskFull:
            // Only with --prompt: the partial piece is gone, the source back at its start.
            if (m_engine.m_bDiskRemoved == 1) {
                m_console.Error("Disk " + NextPieceNumber() + " (" +
                                cli::Printable(m_engine.CurrentPackDir()) +
                                ") went away while piece " + NextPieceNumber() + " was written (" +
                                m_engine.m_strFailureReason +
                                "); what was written of it was given up. Put the disk in again, "
                                "or another: the piece is written whole there.");
            } else {
                m_console.Error(
                    "Disk " + NextPieceNumber() + " (" + cli::Printable(m_engine.CurrentPackDir()) +
                    ") filled up while piece " + NextPieceNumber() +
                    " was written; what was written of it was removed. Put in another disk: the "
                    "piece is written whole there.");
            }
            m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
            if (!AskForDisk()) {
                m_console.Error(LeftBehind());
                return GiveUp(kExitCancelled, kAborted);
            }
            continue;
        case EngineResult::OverwritesSource:
        case EngineResult::DescriptionIsPiece:
            // Only at a folder given for the next piece: nothing was written there.
            if (eachDisk && AskAnotherFolder(
                                cli::Printable(m_engine.PackPiecePath(m_engine.m_nPieceCount + 1)) +
                                (result == EngineResult::OverwritesSource
                                     ? " would replace " + cli::Printable(m_options.source) +
                                           ", the file being packed; choose another folder."
                                     : " would be written over the description " +
                                           cli::Printable(m_engine.m_strDescriptionPath) +
                                           "; choose another folder."))) {
                continue;
            }
            if (eachDisk) {
                m_console.Error(LeftBehind());
                return GiveUp(kExitCancelled, kAborted);
            }
            break;
        default:
            break;
        }
        return FailAt(result);
    }
}

int PackRun::FailAt(EngineResult result) {
    const std::string path = cli::Printable(m_engine.m_strFailurePath);
    switch (result) {
    case EngineResult::ReplacesFile:
        return Fail(path + " appeared after packing began and was left as it is; give "
                           "--force to replace it.",
                    kAborted);
    case EngineResult::NotAFile:
        return Fail(path + ": " + m_engine.m_strFailureReason +
                        ". Move it away, or choose another description name with -o.",
                    kAborted);
    case EngineResult::NoMemory:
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
    default:
        return Fail("Packing stopped (result " + std::to_string(static_cast<int>(result)) + ").",
                    kAborted);
    }
}

int PackRun::Run() {
    try {
        return Steps();
    } catch (const platform::FileError& error) {
        m_console.FileFailure(error);
        m_console.Error(LeftBehind());
        return GiveUp(kExitFailed, kError);
    }
}

} // namespace

int RunPackCommand(const Options& options, Console& console) {
    PackRun run(options, console);
    return run.Run();
}
