// unpack: the Unpack command's run; a missing piece is looked for in the
// --from directories, then asked for as the next-disk dialog does.
#include "cli/UnpackCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/ProgressTicker.h"
#include "cli/StandardStreams.h"
#include "cli/UnpackPrompts.h"
#include "engine/ArchiveEngine.h"
#include "engine/StatusTexts.h"
#include "engine/UnpackRun.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/Signals.h"

namespace {

constexpr const char* kUnpacked = engine::kArchiveUnpacked;
constexpr const char* kAborted = engine::kAbortedUnpacking;
constexpr const char* kErrors = engine::kErrorsUnpacking;
constexpr char kStandardOutput[] = "-";

// Carries one unpack from the options to the exit status. Run wraps Steps, which locks and reads
// the archive, sets the engine up, lets Prepare settle the destination and then calls Join; a
// completed join ends in Finish. The steps share their results through m_engine and m_prompts, so
// their order matters: Prepare needs the stored name and the piece list from the reading, and Join
// needs the destination that Prepare recorded.
class UnpackCommand {
public:
    UnpackCommand(const Options& options, Console& console)
        : m_options(options), m_console(console), m_prompts(options, console, m_engine) {}

    int Run();

private:
    int Steps();
    // The file to create, or "" after a refusal that has been reported.
    std::string ChooseOutput();
    // Opens standard output or the file for the run; false after a refusal.
    bool Prepare();
    // Joins the pieces; the exit status.
    int Join();
    int Finish(engine::UnpackRun::Checked checked);
    int FinishStandardOutput();
    // The description or a piece, beside it or in a --from directory, that
    // standard output is (appended to with >>, say), or "".
    std::string PieceAtStandardOutput() const;

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    // Has to be declared after m_engine: members are built in declaration order, and this one is
    // handed the engine in the constructor.
    UnpackPrompts m_prompts;
};

// Three forms of -o are told apart: a path ending in a separator must be a usable folder, an
// existing directory or no -o takes the stored name, and anything else is the file's own name.
// With the stored name a.zip, "-o out" gives out/a.zip if out is a directory, and the file out if
// it is not.
std::string UnpackCommand::ChooseOutput() {
    std::string output = m_options.output;
    // The separator says that a folder is meant, so a missing one is refused here. Without this
    // check "out/" would go on as the name of a file to create.
    if (cli::EndsWithSeparator(output)) {
        const std::string folder = cli::WithoutTrailingSeparators(output);
        const std::string problem = cli::FolderProblem(folder);
        if (!problem.empty()) {
            m_console.Error("-o " + cli::Printable(output) + ": the folder " +
                            cli::Printable(folder) + " " + problem +
                            "; create it first, or give the output's file name.");
            return {};
        }
        // Stripped of its separators, the folder passes the directory test below and gets the
        // stored name added.
        output = folder;
    }
    if (output.empty() || cli::IsDirectory(output)) {
        // The stored name comes from the file: no directory of it is used.
        const std::string stored = platform::FileNameFromStoredName(m_engine.m_strStoredName);
        std::string name = platform::FileNameOf(stored);
        // These names would stand for a directory and not a file, so they are refused before any
        // path is built from them.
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
        // No -o gives the bare name in the current directory. The root is joined by hand because
        // it already is a separator: "/" and a.zip give "/a.zip".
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

// Compares files, not names, so a redirection is recognised whatever path the shell was given. The
// description is tried first, then each piece name in the description's folder and in each --from
// directory: 3 pieces and 2 such directories make up to 9 paths.
std::string UnpackCommand::PieceAtStandardOutput() const {
    // A pipe or a device cannot be a piece, so the search is skipped.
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
int UnpackCommand::FinishStandardOutput() {
    std::string reason;
    // Does nothing but succeed when standard output is not a regular file.
    if (!StandardStreams::SyncOutput(reason)) {
        m_console.Error("standard output: " + reason +
                        "; the joined file could not be flushed to its disk.");
        return m_prompts.GiveUp(kExitFailed, kErrors);
    }
    return kExitDone;
}

int UnpackCommand::Steps() {
    // Shared from before the description is read: no pack of this user
    // rewrites the archive between this reading and the join.
    m_engine.m_strOpenedPath = m_options.description;
    if (m_engine.LockArchiveForReading() == EngineResult::ArchiveBusy) {
        m_prompts.SayFailure(EngineResult::ArchiveBusy);
        return m_prompts.GiveUp(kExitFailed, kErrors);
    }
    if (!cli::ReadArchive(m_engine, m_options.description, m_console)) {
        // ReadArchive has already given its reason, so no text is added here.
        return m_prompts.Fail({});
    }
    if (m_engine.m_nPieceCount == 0) {
        return m_prompts.Fail(cli::Printable(m_options.description) +
                              " records no pieces: there is nothing to unpack.");
    }
    // The options are copied before Prepare, which already reads m_bReplaceExisting, and before
    // Join, whose run works on this engine.
    m_engine.m_bReplaceExisting = m_options.force ? 1 : 0;
    m_engine.m_bIgnoreLengths = m_options.ignoreLengths ? 1 : 0;
    m_engine.m_bJoinUnchecked = m_options.noVerify ? 1 : 0;
    m_engine.m_searchDirs = m_options.fromDirs;
    m_engine.m_nMemoryIndex = m_options.memoryIndex;
    m_engine.m_nBufferLimit = m_options.bufferLimit;
    // Prepare has told the user why it refused; only the closing status is left to give.
    if (!Prepare()) {
        return m_prompts.GiveUp(kExitFailed, kErrors);
    }
    return Join();
}

bool UnpackCommand::Prepare() {
    if (m_options.output == kStandardOutput) {
        if (StandardStreams::IsTerminal(StandardStreams::Stream::Output)) {
            m_prompts.Say("Standard output is a terminal; send it into a program or a file, or "
                          "give -o a file name.");
            return false;
        }
        // Needs the description to have been read, as it goes through the engine's piece list. It
        // also comes before the run is started, while the archive's files are still untouched.
        const std::string taken = PieceAtStandardOutput();
        if (!taken.empty()) {
            m_prompts.Say("Standard output is " + cli::Printable(taken) +
                          ", a file of this archive: joining into it would destroy it. Send "
                          "standard output elsewhere.");
            return false;
        }
        // From here on m_output stays empty, so later code tests this flag before it uses that
        // path.
        m_prompts.m_toStandardOutput = true;
        platform::ReportBrokenPipes(); // a reader that goes away is a failure to report
        // Keeps notes and status lines from mixing with the joined bytes.
        m_console.KeepStandardOutputForData();
        m_prompts.m_proposedDir = ".";
        return true;
    }
    const std::string output = ChooseOutput();
    // ChooseOutput has reported the refusal with its details, hence the empty text.
    if (output.empty()) {
        m_prompts.Say({});
        return false;
    }
    m_prompts.m_output = output;
    // Has to be looked up before the run, since afterwards the output may exist because this run
    // created it.
    m_prompts.m_outputWasThere = platform::KindOfEntry(output) != platform::EntryKind::Missing;
    // Only --force lets an earlier file be replaced, so without it the question of room for two
    // copies is not asked.
    if (m_engine.m_bReplaceExisting == 1 && m_engine.OutputRoomForOneCopyOnly(output)) {
        // Told before the join: a failure then cannot keep it.
        m_console.Warning(cli::Printable(platform::FolderOf(output)) +
                          " has room for one copy only: the earlier " + cli::Printable(output) +
                          " goes first, before the pieces are joined.");
    }
    m_prompts.m_proposedDir = platform::FolderOf(output);
    return true;
}

// Drives the bar and the engine's run, and turns the outcome into an exit status. Success is not
// final yet: Finish can still return kExitFailed when standard output cannot be flushed.
int UnpackCommand::Join() {
    m_console.Bar().Start(m_engine.m_nPieceCount, 0);
    // Needs a name, because an unnamed temporary would be gone at the end of this statement.
    // Declared before run, it also outlives it, so the counter is watched for the whole join.
    const ProgressTicker ticker(m_console.Bar(), m_engine.m_copyCounter);
    engine::UnpackRun run(m_engine, m_prompts,
                          {m_prompts.m_output, m_prompts.m_toStandardOutput, m_options.fromDirs,
                           engine::UnpackRun::Volumes::JoinOnce});
    switch (run.Run()) {
    case engine::UnpackRun::Outcome::Unpacked:
        return Finish(run.WhatWasChecked());
    case engine::UnpackRun::Outcome::Cancelled:
        m_console.Error(m_prompts.LeftBehind());
        return m_prompts.GiveUp(kExitCancelled, kAborted);
    // Outcomes other than success and cancelling share the failure status; what was left behind is
    // told here only for a cancel.
    default:
        return m_prompts.GiveUp(kExitFailed, kErrors);
    }
}

int UnpackCommand::Finish(engine::UnpackRun::Checked checked) {
    const bool toStandardOutput = m_prompts.m_toStandardOutput;
    // The flush comes before any message of success. GiveUp has already been called on failure, so
    // only the status is passed on.
    if (toStandardOutput && FinishStandardOutput() != kExitDone) {
        return kExitFailed;
    }
    const std::string checksums = m_prompts.ChecksumPath();
    // Says how far the result can be relied on: a note when all pieces matched, a warning when
    // --no-verify set the check aside.
    switch (checked) {
    case engine::UnpackRun::Checked::AllPiecesMatch:
        // Every piece matching, in order, proves every byte of the output.
        m_console.Note("Every piece matches its checksum in " + checksums + ".");
        break;
    case engine::UnpackRun::Checked::UnusableSetAside:
        m_console.Warning(
            "The pieces were joined without checking them (--no-verify): " + checksums +
            " cannot be used: " + cli::Printable(m_engine.m_checksumVerdict.reason) + ".");
        break;
    case engine::UnpackRun::Checked::UsableNotAsked:
        m_console.Warning("The pieces were joined without checking them against " + checksums +
                          " (--no-verify).");
        break;
    // Without a checksum file there is nothing to compare with, so neither a note nor a warning is
    // given.
    case engine::UnpackRun::Checked::NoChecksumFile:
        break;
    }
    // If the description records 3 pieces and a further one lies beside the third, the join is
    // complete by the description but may be short. This is only a warning: the output is kept and
    // the status is still kExitDone.
    if (!m_engine.m_strUnlistedPiece.empty()) {
        m_console.Warning(cli::Printable(m_engine.m_strUnlistedPiece) +
                          " lies beside the last piece, but the description records only " +
                          std::to_string(m_engine.m_nPieceCount) +
                          (m_engine.m_nPieceCount == 1 ? " piece" : " pieces") +
                          ": it may record too few, and the joined file may lack its end. " +
                          (toStandardOutput ? std::string("What was written is kept.")
                                            : cli::Printable(m_prompts.m_output) + " is kept."));
    }
    m_console.Status(kUnpacked);
    return kExitDone;
}

// Catches FileError alone; other exceptions pass to the caller. The handler has to work out from
// the engine's state how far the run got, since the error can come from any step.
int UnpackCommand::Run() {
    try {
        return Steps();
    } catch (const platform::FileError& error) {
        m_console.FileFailure(error);
        const std::string& output = m_prompts.m_output;
        const bool toStandardOutput = m_prompts.m_toStandardOutput;
        // The index equals the count once the last piece is done, for instance 3 of 3. A smaller
        // index means that the join stopped partway.
        const bool joined = m_engine.m_nPieceIndex == m_engine.m_nPieceCount;
        // All four conditions are needed: a named output, all pieces joined, an error that
        // concerns the output's folder and not the file, and a regular file now under the output's
        // name. If one fails, the output cannot be called complete and LeftBehind describes what
        // remains.
        if (!toStandardOutput && joined && error.Path() == platform::FolderOf(output) &&
            platform::KindOfEntry(output) == platform::EntryKind::RegularFile) {
            // The output took its name; only its folder entry did not reach the disk.
            m_console.Error(cli::Printable(output) +
                            " holds the joined file, but its folder could not be flushed to "
                            "the disk; keep the disks until the file is copied again.");
        } else {
            // The argument is true only if standard output was the destination and the error names
            // the engine's own output, not a piece that could not be read.
            m_console.Error(m_prompts.LeftBehind(toStandardOutput &&
                                                 error.Path() == m_engine.m_fileOut.GetPath()));
        }
        return m_prompts.GiveUp(kExitFailed, kErrors);
    }
}

} // namespace

int RunUnpackCommand(const Options& options, Console& console) {
    UnpackCommand run(options, console);
    return run.Run();
}
