// pack: the New command's run, with the prompts on the terminal.
#include "cli/PackCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/Terminal.h"
#include "engine/ArchiveEngine.h"
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char kCreated[] = "Vesk Archive Created";
constexpr char kAborted[] = "Vesk Archive Aborted";
constexpr char kDescriptionAborted[] = "New Vesk Archive Aborted";
constexpr char kError[] = "Error Creating Vesk Archive";

class PackRun {
public:
    PackRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    void SetParameters();
    int Refuse(EngineResult result);
    int GiveUp(int status, const char* text);
    bool ConfirmBlankDisk();
    // Flushes a finished file and its directory entry before the disk is taken out.
    bool Flush(const std::string& path);
    std::string PiecePath() const;
    std::string NextPiecePath() const;
    std::uint32_t ExpectedPieces() const;
    int Finish();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
};

void PackRun::SetParameters() {
    std::string description = m_options.description;
    std::string sourceName = platform::FileNameOf(m_options.source);
    if (description.empty()) {
        description = "./" + cli::StemOf(sourceName) + ".vsk";
    } else if (cli::IsDirectory(description)) {
        description = platform::JoinPath(description, cli::StemOf(sourceName) + ".vsk");
    }
    m_engine.m_nClusterSize = m_options.clusterSize;
    m_engine.m_nPieceSize = m_options.pieceSize;
    m_engine.m_nFormat = m_options.textForm ? DescriptionFormat::Text : DescriptionFormat::Binary;
    m_engine.m_bIncludeDescription = m_options.includeDescription ? 1 : 0;
    m_engine.m_bPromptEachPiece = m_options.promptEachPiece ? 1 : 0;
    m_engine.m_nMemoryIndex = m_options.memoryIndex;
    m_engine.m_nBufferLimit = m_options.bufferLimit;
    m_engine.m_strSourcePath = m_options.source;
    m_engine.m_strSourceName = sourceName;
    m_engine.m_strDescriptionPath = description;
    m_engine.m_strDescriptionName = platform::FileNameOf(description);
}

// BeginPack refused: nothing was written and nothing is open.
int PackRun::Refuse(EngineResult result) {
    const std::string& source = m_options.source;
    switch (result) {
    case EngineResult::OpenFailed:
        m_console.Error(source + ": " + cli::OpenFailureReason(source));
        break;
    case EngineResult::EmptySource:
        m_console.Error(source + " is empty: there is nothing to pack.");
        break;
    case EngineResult::TooManyPieces:
        m_console.Error("At this size the file needs more than 65,535 pieces; "
                        "choose a larger --size.");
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
    default:
        m_console.Error("Packing could not start (result " +
                        std::to_string(static_cast<int>(result)) + ").");
        break;
    }
    m_console.FailureStatus(kError);
    return kExitFailed;
}

int PackRun::GiveUp(int status, const char* text) {
    m_engine.CloseSource();
    m_console.FailureStatus(text);
    return status;
}

bool PackRun::ConfirmBlankDisk() {
    m_console.Bar().Clear();
    return Terminal::Confirm("Insert Blank Disk to Continue.\nThis will be Disk " +
                             std::to_string(m_engine.m_nPieceCount + 1));
}

bool PackRun::Flush(const std::string& path) {
    if (platform::SyncFileAndDirectory(path)) {
        return true;
    }
    m_console.Error(path + ": could not be flushed to its disk; do not take the disk out.");
    return false;
}

std::string PackRun::PiecePath() const {
    return cli::DirectoryPrefixOf(m_engine.m_strDescriptionPath) + m_engine.m_pieces.back();
}

std::string PackRun::NextPiecePath() const {
    return cli::DirectoryPrefixOf(m_engine.m_strDescriptionPath) +
           engine::PieceBase(m_engine.m_strDescriptionName) +
           engine::FormatPieceNumber(m_engine.m_nPieceCount + 1);
}

std::uint32_t PackRun::ExpectedPieces() const {
    std::uint64_t length = m_engine.m_nSourceLength;
    std::uint64_t size = m_engine.m_nPieceSize;
    std::uint64_t first =
        m_engine.m_bIncludeDescription ? size - m_engine.m_nDescriptionReserve : size;
    std::uint64_t pieces = length <= first ? 1 : 1 + (length - first + size - 1) / size;
    return static_cast<std::uint32_t>(pieces);
}

int PackRun::Finish() {
    if (m_engine.m_bPromptEachPiece == 1) {
        if (!Flush(PiecePath())) {
            m_console.FailureStatus(kDescriptionAborted);
            return kExitFailed;
        }
        m_console.Bar().Clear();
        bool go = Terminal::Confirm(m_engine.m_bIncludeDescription == 1
                                        ? "Insert Disk 1 Again to Continue."
                                        : "Insert Blank Disk for VESK (.vsk) file.");
        if (!go) {
            m_console.Error("The pieces stay on their disks; no description file was written.");
            m_console.FailureStatus(kDescriptionAborted);
            return kExitCancelled;
        }
    }
    errno = 0;
    if (m_engine.WriteDescription() != EngineResult::Ok) {
        int reason = errno;
        m_console.Error(m_engine.m_strDescriptionPath + ": " +
                        (reason != 0 ? std::strerror(reason) : "cannot be created") +
                        "; the pieces are written, the description is not.");
        m_console.FailureStatus(kError);
        return kExitFailed;
    }
    if (m_engine.m_bPromptEachPiece == 1 && !Flush(m_engine.m_strDescriptionPath)) {
        m_console.FailureStatus(kError);
        return kExitFailed;
    }
    m_console.Status(kCreated);
    return kExitDone;
}

int PackRun::Run() {
    SetParameters();
    EngineResult result = m_engine.BeginPack(m_engine.m_strSourcePath, m_engine.m_strSourceName,
                                             m_engine.m_strDescriptionPath,
                                             m_engine.m_strDescriptionName, m_engine.m_nPieceSize);
    if (result != EngineResult::Ok) {
        return Refuse(result);
    }
    if (m_engine.m_bPromptEachPiece == 1 && !ConfirmBlankDisk()) {
        return GiveUp(kExitCancelled, kAborted);
    }
    m_console.Bar().Start(ExpectedPieces(), m_engine.m_nSourceLength);
    for (;;) {
        errno = 0;
        result = m_engine.PackNextPiece();
        int reason = errno; // what the failed create left, if it failed
        m_console.Bar().Update(m_engine.m_nPieceCount, m_engine.m_nBytesRead);
        switch (result) {
        case EngineResult::NextPiece:
            if (m_engine.m_bPromptEachPiece == 1) {
                if (!Flush(PiecePath())) {
                    return GiveUp(kExitFailed, kAborted);
                }
                if (!ConfirmBlankDisk()) {
                    return GiveUp(kExitCancelled, kAborted);
                }
            }
            continue;
        case EngineResult::Finished:
            return Finish();
        case EngineResult::NoMemory:
            m_console.Error("Unable to allocate memory.  Lower maximum memory to allocate in "
                            "settings. (Give a smaller --memory.)");
            return GiveUp(kExitFailed, kAborted);
        case EngineResult::UnexpectedEnd:
            m_console.Error("End of file reached before expected. " + m_options.source +
                            " became shorter while it was packed; the archive is incomplete.");
            return GiveUp(kExitFailed, kError);
        case EngineResult::CreateFailed:
            m_console.Error(NextPiecePath() + ": " +
                            (reason != 0 ? std::strerror(reason) : "cannot be created"));
            return GiveUp(kExitFailed, kAborted);
        default:
            m_console.Error("Packing stopped (result " + std::to_string(static_cast<int>(result)) +
                            ").");
            return GiveUp(kExitFailed, kAborted);
        }
    }
}

} // namespace

int RunPackCommand(const Options& options, Console& console) {
    PackRun run(options, console);
    try {
        return run.Run();
    } catch (const platform::FileError& error) {
        console.FileFailure(error);
        console.FailureStatus(kError);
        return kExitFailed;
    }
}
