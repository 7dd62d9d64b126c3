// pack: the New command's run, with the prompts on the terminal.
#include "cli/PackCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PackPrompts.h"
#include "cli/PackRecoveryPlan.h"
#include "cli/PackReport.h"
#include "cli/PathNames.h"
#include "cli/ProgressTicker.h"
#include "cli/StandardStreams.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/PackRun.h"
#include "engine/PieceNames.h"
#include "engine/StatusTexts.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* kError = engine::kErrorCreating;

// The engine's parameters from the options; false when -o cannot be used
// (that has been said).
bool SetParameters(const Options& options, Console& console, CArchiveEngine& engine) {
    std::string description = options.description;
    const bool standardInput = options.source == "-";
    std::string sourceName =
        options.storedName.empty() ? platform::FileNameOf(options.source) : options.storedName;
    const std::string defaultName = cli::StemOf(sourceName) + ".vsk";
    if (description.empty()) {
        description = platform::JoinPath(".", defaultName);
    } else if (cli::EndsWithSeparator(description)) {
        // DIR/ can only mean a folder: never a description named ".vsk".
        const std::string folder = cli::WithoutTrailingSeparators(description);
        const std::string problem = cli::FolderProblem(folder);
        if (!problem.empty()) {
            console.Error("-o " + description + ": the folder " + folder + " " + problem +
                          "; create it first, or give the description's file name. Nothing "
                          "was written.");
            console.FailureStatus(kError);
            return false;
        }
        description = folder == std::string(1, platform::kPathSeparator)
                          ? folder + defaultName
                          : platform::JoinPath(folder, defaultName);
    } else if (cli::IsDirectory(description)) {
        description = platform::JoinPath(description, defaultName);
    }
    engine.m_nClusterSize = options.clusterSize;
    engine.m_nPieceSize = options.pieceSize;
    engine.m_nFormat = options.textForm ? DescriptionFormat::Text : DescriptionFormat::Binary;
    engine.m_bIncludeDescription = options.includeDescription ? 1 : 0;
    engine.m_bPromptEachPiece = options.promptEachPiece ? 1 : 0;
    engine.m_nMemoryIndex = options.memoryIndex;
    engine.m_nBufferLimit = options.bufferLimit;
    engine.m_bReplaceExisting = options.force ? 1 : 0;
    engine.m_bCheckFreeSpace = options.ignoreSpace ? 0 : 1;
    // Recovery disks carry the checksum file, whatever --no-checksum said.
    engine.m_bWriteChecksums = options.writeChecksums || options.recoveryCount != 0 ? 1 : 0;
    engine.m_bWholeFileChecksum = options.wholeFileChecksum ? 1 : 0;
    // "-" is standard input; a file of that name is ./-. A FIFO or pipe is
    // read to its end once --name gives it a name (never waited on without).
    engine.m_nSource = standardInput                ? engine::PackSource::StandardInput
                       : options.storedName.empty() ? engine::PackSource::File
                                                    : engine::PackSource::FileOrPipe;
    engine.m_strSourcePath = standardInput ? std::string("standard input") : options.source;
    engine.m_strSourceName = sourceName;
    engine.m_strDescriptionPath = description;
    engine.m_strDescriptionName = platform::FileNameOf(description);
    return true;
}

// With checksums: false when the checksum file's name is too long for its folder
// (then that has been said), before anything is written.
bool ChecksumNameFits(Console& console, CArchiveEngine& engine) {
    const std::string name =
        platform::FileNameOf(engine::ChecksumFile::PathFor(engine.m_strDescriptionPath));
    const std::size_t most =
        platform::LongestNameIn(platform::FolderOf(engine.m_strDescriptionPath));
    if (engine.m_bWriteChecksums == 0 || most == 0 || platform::NameLength(name) <= most) {
        return true;
    }
    console.Error("The checksum file's name " + cli::Printable(name) + " would be " +
                  engine::ByteCount(name.size()) + " long, more than the " + std::to_string(most) +
                  " a name may have there; choose a shorter description name with -o. "
                  "Nothing was written.");
    console.FailureStatus(kError);
    return false;
}

// False when Windows cannot create the description, a piece or the checksum
// file under its name as it is (then that has been said), before anything
// is written.
bool NamesCanBeCreated(Console& console, CArchiveEngine& engine) {
    const std::string description = platform::FileNameOf(engine.m_strDescriptionPath);
    std::vector<std::pair<std::string, std::string>> names = {
        {"the description's name", description},
        {"the first piece's name", engine::PieceBase(description) + engine::FormatPieceNumber(1)},
    };
    if (engine.m_bWriteChecksums != 0) {
        names.emplace_back(
            "the checksum file's name",
            platform::FileNameOf(engine::ChecksumFile::PathFor(engine.m_strDescriptionPath)));
    }
    for (const auto& [what, name] : names) {
        const std::string why = platform::WhyNameCannotBeCreated(name);
        if (!why.empty()) {
            console.Error("-o " + cli::Printable(engine.m_strDescriptionPath) + ": " + what + " " +
                          cli::Printable(name) + " " + why +
                          "; choose another description name with -o. Nothing was written.");
            console.FailureStatus(kError);
            return false;
        }
    }
    return true;
}

// With --prompt and the data on standard input, the disks are asked for on
// the terminal; false when there is none (then that has been said).
bool AnswersCanBeRead(const Options& options, Console& console) {
    if (options.source != "-" || !options.promptEachPiece ||
        StandardStreams::AnswersFromTerminal()) {
        return true;
    }
    console.Error("--prompt asks for each disk on the terminal, as standard input carries the "
                  "data, and this run has no terminal; pack without --prompt. Nothing was "
                  "written.");
    console.FailureStatus(kError);
    return false;
}

} // namespace

int RunPackCommand(const Options& options, Console& console) {
    CArchiveEngine engine;
    if (!SetParameters(options, console, engine) || !NamesCanBeCreated(console, engine) ||
        !ChecksumNameFits(console, engine) || !AnswersCanBeRead(options, console)) {
        return kExitFailed;
    }
    std::uint64_t firstReserve = 0;
    if (options.recoveryCount != 0 && !cli::PlanRecovery(options, console, engine, firstReserve)) {
        return kExitFailed;
    }
    PackReport report(options, console, engine);
    report.NoteEarlierArchive();

    PackPrompts prompts(options, console, engine, report);
    engine::PackManner manner;
    manner.replaceAgreed = options.force ? 1 : 0;
    manner.replaceAskedOnEveryDisk = true;
    manner.refuseFilesInTheWay = true;
    manner.promptingMakesDisks = true;
    const ProgressTicker ticker(console.Bar(), engine.m_copyCounter);
    engine::PackRun run(engine, prompts, manner);
    // The recovery set's buffers within the memory chosen: the program's
    // own few MiB are the rest of the 8 MiB it may take beyond it.
    run.SetRecovery(options.recoveryCount, firstReserve, options.bufferLimit);
    run.Run();
    return prompts.Status();
}
