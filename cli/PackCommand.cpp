// pack: the New command's run, with the prompts on the terminal.
#include "cli/PackCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/PieceNames.h"
#include "engine/StatusTexts.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kCreated = engine::kArchiveCreated;
constexpr const char* kAborted = engine::kArchiveAborted;
constexpr const char* kDescriptionAborted = engine::kNewArchiveAborted;
constexpr const char* kError = engine::kErrorCreating;

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

class PackRun {
public:
    PackRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    int Steps();
    // Writes the pieces one after another, asking for each disk with --prompt.
    int PackPieces();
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
    // A sentence when the run removed the description of the archive it replaces.
    std::string EarlierDescriptionRemoved() const;
    bool ConfirmBlankDisk();
    // --prompt: a file the next piece or the description would replace is on the disk.
    bool ConfirmReplace(const std::string& path);
    int CancelAtReplace(const std::string& path);
    // Flushes a finished file and its directory entry before the disk is taken out.
    bool Flush(const std::string& path);
    // The piece written last.
    std::string PiecePath() const { return m_engine.PackPiecePath(m_engine.m_nPieceCount); }
    std::string CreateFailure(const std::string& path, const std::string& reason) const;
    void WarnAboutStrays();
    int Finish();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    bool m_descriptionWasThere = false;
};

bool PackRun::SetParameters() {
    std::string description = m_options.description;
    std::string sourceName = platform::FileNameOf(m_options.source);
    const std::string defaultName = cli::StemOf(sourceName) + ".vsk";
    if (description.empty()) {
        description = "./" + defaultName;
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
    if (count == 0) {
        text = "Nothing was written.";
    } else if (count == 1) {
        text = "Piece " + m_engine.PackPiecePath(1) + (onDisks ? " is on its disk" : " is kept") +
               ", but no description was written: it is no archive until the file is packed "
               "again.";
    } else {
        text = "Pieces " + m_engine.PackPiecePath(1) + " to " + m_engine.PackPiecePath(count) +
               (onDisks ? " are on their disks" : " are kept") +
               ", but no description was written: they are no archive until the file is "
               "packed again.";
    }
    return text + EarlierDescriptionRemoved();
}

std::string PackRun::EarlierDescriptionRemoved() const {
    if (m_descriptionWasThere &&
        platform::KindOfEntry(m_engine.m_strDescriptionPath) == platform::EntryKind::Missing) {
        return " The earlier description " + cli::Printable(m_engine.m_strDescriptionPath) +
               " was removed when the first piece began, so that it cannot describe a mix of "
               "old and new pieces.";
    }
    return {};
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

bool PackRun::ConfirmReplace(const std::string& path) {
    m_console.Bar().Clear();
    std::string question =
        path == m_engine.m_strDescriptionPath
            ? cli::Printable(path) +
                  " is already on this disk: the description of an earlier archive.\n"
                  "Replace that archive? Enter y to replace it, n to cancel: "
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
                             "stay there) and no description was written."
                           : "; nothing was written.") +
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

int PackRun::Finish() {
    if (m_engine.m_bPromptEachPiece == 1) {
        if (!Flush(PiecePath())) {
            return GiveUp(kExitFailed, kDescriptionAborted);
        }
        m_console.Bar().Clear();
        bool go = Terminal::Confirm(m_engine.m_bIncludeDescription == 1
                                        ? "Insert Disk 1 Again to Continue."
                                        : "Insert Blank Disk for VESK (.vsk) file.");
        if (!go) {
            m_console.Error("The pieces stay on their disks; no description file was written.");
            return GiveUp(kExitCancelled, kDescriptionAborted);
        }
        // The disk now in the drive may hold another archive's description.
        const std::string& path = m_engine.m_strDescriptionPath;
        if (m_engine.m_bReplaceExisting == 0 &&
            platform::KindOfEntry(path) != platform::EntryKind::Missing) {
            if (!ConfirmReplace(path)) {
                m_console.Error(cli::Printable(path) +
                                " was left as it is; the pieces stay on their disks and no "
                                "description file was written.");
                return GiveUp(kExitCancelled, kDescriptionAborted);
            }
            m_engine.m_bReplaceExisting = 1;
        }
    }
    if (m_engine.WriteDescription() != EngineResult::Ok) {
        m_console.Error(CreateFailure(m_engine.m_strFailurePath, m_engine.m_strFailureReason) +
                        " The pieces are written, the description is not.");
        return GiveUp(kExitFailed, kError);
    }
    if (m_engine.m_bPromptEachPiece == 1 && !Flush(m_engine.m_strDescriptionPath)) {
        return GiveUp(kExitFailed, kError);
    }
    WarnAboutStrays();
    m_console.Status(kCreated);
    return kExitDone;
}

int PackRun::Steps() {
    if (!SetParameters()) {
        return kExitFailed;
    }
    m_descriptionWasThere =
        platform::KindOfEntry(m_engine.m_strDescriptionPath) != platform::EntryKind::Missing;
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
    m_console.Bar().Start(m_engine.m_nPlannedPieces, m_engine.m_nSourceLength);
    return PackPieces();
}

int PackRun::PackPieces() {
    for (;;) {
        const EngineResult result = m_engine.PackNextPiece();
        m_console.Bar().Update(m_engine.m_nPieceCount, m_engine.m_nBytesRead);
        switch (result) {
        case EngineResult::NextPiece:
            if (m_engine.m_bPromptEachPiece == 1) {
                m_engine.m_bReplaceExisting = m_options.force ? 1 : 0; // asked again on each disk
                if (!Flush(PiecePath())) {
                    return GiveUp(kExitFailed, kAborted);
                }
                if (!ConfirmBlankDisk()) {
                    return GiveUp(kExitCancelled, kAborted);
                }
            }
            continue;
        case EngineResult::Finished:
            if (m_engine.m_bPromptEachPiece == 1) {
                m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
            }
            return Finish();
        case EngineResult::ReplacesFile:
            if (m_engine.m_bPromptEachPiece == 1) {
                if (!ConfirmReplace(m_engine.m_strFailurePath)) {
                    return CancelAtReplace(m_engine.m_strFailurePath);
                }
                m_engine.m_bReplaceExisting = 1;
                continue; // the same piece again
            }
            break; // it was not there when the run looked before the first piece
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
