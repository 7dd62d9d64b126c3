// verify: every piece read through and judged as the unpack run would judge it,
// without joining; one line per piece and a summary.
#include "cli/VerifyCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/RecoveryArchive.h"
#include "cli/StandardStreams.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"
#include "engine/VerifyRun.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using engine::ByteCount;
using engine::PieceTrouble;

// The noun follows the number: 1 piece, but 0 pieces and 5 pieces.
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What is wrong with a piece's length by the engine's rule, in verify's
// words, as "has 1,000 bytes, fewer than d.001's 2,048".
std::string LengthProblem(const engine::CopyTrouble& copy, const std::vector<std::string>& names) {
    using Judged = CArchiveEngine::PieceLength;
    const std::string has = "has " + ByteCount(copy.length);
    // The judgement decides which neighbour is quoted: first is read only for ShorterThanFirst,
    // second only for NotAsSecond and LongerThanSecond, so the matching value must be set. Names
    // are indexed likewise, names[1] needing an archive of at least two pieces.
    switch (copy.judged) {
    case Judged::Fits:
        return {};
    case Judged::Empty:
        return "is empty";
    case Judged::ShorterThanFirst:
        return has + ", fewer than " + cli::Printable(names[0]) + "'s " +
               engine::WithThousands(*copy.first);
    case Judged::NotAsSecond:
        return has + ", not the " + engine::WithThousands(*copy.second) + " of " +
               cli::Printable(names[1]);
    case Judged::LongerThanSecond:
        break;
    }
    return has + ", more than " + cli::Printable(names[1]) + "'s " +
           engine::WithThousands(*copy.second);
}

// What is wrong with one copy: "arch/d.002 does not match its checksum ...".
std::string NoteOf(const engine::CopyTrouble& copy, const std::vector<std::string>& names) {
    const std::string shown = cli::Printable(copy.path);
    switch (copy.trouble) {
    case PieceTrouble::WrongLength:
        return shown + " " + LengthProblem(copy, names);
    case PieceTrouble::ChangedWhileRead:
        // With a known end the note gives both numbers, such as ended after 1,000 bytes of its
        // 2,048 bytes; without one only the change is told.
        if (copy.endedAfter) {
            return shown + " ended after " + ByteCount(*copy.endedAfter) + " of its " +
                   ByteCount(copy.length) + ": it changed while it was read";
        }
        return shown + " changed its length while it was read";
    case PieceTrouble::DoesNotMatch:
        return shown + " " + engine::kPieceDoesNotMatch;
    default:
        return shown + " cannot be read: " + copy.reason;
    }
}

// What a piece is, by the trouble of the first copy found; of (in the summary)
// adds "of the" before "wrong length".
const char* VerdictWord(PieceTrouble trouble, bool of) {
    // Trouble that is neither none, missing nor wrong length comes out as damaged, so a copy that
    // cannot be read is also called damaged here; NoteOf gives the exact cause.
    if (trouble == PieceTrouble::None || trouble == PieceTrouble::Missing) {
        return trouble == PieceTrouble::None ? "ok" : "missing";
    }
    if (trouble == PieceTrouble::WrongLength) {
        return of ? "of the wrong length" : "wrong length";
    }
    return "damaged";
}

// One verify run: it owns the engine and the engine::VerifyRun over it, and is itself the listener
// that VerifyRun reports to. Each finding becomes a line on standard output, while the closing
// verdict and errors go to the console, and Summarize turns the collected troubles into the exit
// status.
class VerifyCommand : public engine::VerifyReports {
public:
    VerifyCommand(const Options& options, Console& console)
        : m_options(options), m_console(console),
          m_run(m_engine, *this, {options.fromDirs, options.wholeFile, options.bufferLimit}) {}

    int Run();

    void Progress(std::uint32_t index, std::uint64_t bytesRead) override {
        m_console.Bar().Update(index, bytesRead);
    }
    void Checked(const engine::PieceFinding& finding) override { Put(LineOf(finding)); }

private:
    // Says why no piece can be verified.
    int Refuse(EngineResult result);
    // The line of a piece: "d.002: damaged (arch/d.002 does not match its checksum)".
    std::string LineOf(const engine::PieceFinding& finding) const;
    // The pieces not good, five of them named: "d.002 damaged, d.004 missing".
    std::string BadPieces(const std::vector<PieceTrouble>& troubles, std::size_t& bads) const;
    int Summarize(const std::vector<PieceTrouble>& troubles);
    // Writes a line to standard output; a failure is kept to be said at the end.
    void Put(const std::string& line);

    const Options& m_options;
    Console& m_console;
    // This is declared before m_run because m_run's constructor takes it: members are constructed
    // in the order of their declaration.
    CArchiveEngine m_engine;
    engine::VerifyRun m_run;
    std::string m_checksumPath; // as the user named the description, for messages
    int m_writeFailure = 0;     // errno of a failed write to standard output
};

std::string VerifyCommand::LineOf(const engine::PieceFinding& finding) const {
    std::vector<std::string> parts;
    // A good copy elsewhere than beside the description is named first.
    if (finding.trouble == PieceTrouble::None && finding.goodPlace != 0) {
        parts.push_back(cli::Printable(finding.goodPath));
    }
    // Bad copies are listed even when a good one was found, so a piece can read: d.002: ok
    // (b/d.002; a/d.002 does not match its checksum).
    for (const engine::CopyTrouble& copy : finding.badCopies) {
        parts.push_back(NoteOf(copy, m_engine.m_pieces));
    }
    std::string line = cli::Printable(m_engine.m_pieces[finding.index]) + ": " +
                       VerdictWord(finding.trouble, false);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line += (i == 0 ? " (" : "; ") + parts[i];
    }
    return parts.empty() ? line : line + ")";
}

// Every line is flushed at once, so a full disk or closed pipe is noticed with the line it hits.
// After the first failure nothing more is written, and that first errno is kept for Summarize.
void VerifyCommand::Put(const std::string& line) {
    m_console.Bar().Clear();
    // errno is cleared so that a value left by an earlier call is not taken for this write's
    // error.
    errno = 0;
    // Windows' C library may say so only by the stream's error mark.
    if (m_writeFailure == 0 && (!StandardStreams::Write(stdout, line + "\n") ||
                                std::fflush(stdout) != 0 || std::ferror(stdout))) {
        // EIO stands in when no errno was set, since 0 in m_writeFailure means that no write has
        // failed.
        m_writeFailure = errno != 0 ? errno : EIO;
    }
}

// The position in troubles is the piece's index in m_pieces. Naming stops after kNamed while
// counting goes on: with 7 bad pieces five are named, followed by "and 2 more", and bads is set to
// 7.
std::string VerifyCommand::BadPieces(const std::vector<PieceTrouble>& troubles,
                                     std::size_t& bads) const {
    constexpr std::size_t kNamed = 5;
    std::string bad;
    bads = 0;
    for (std::size_t i = 0; i < troubles.size(); ++i) {
        if (troubles[i] == PieceTrouble::None) {
            continue;
        }
        if (bads < kNamed) {
            bad += (bads == 0 ? "" : ", ") + cli::Printable(m_engine.m_pieces[i]) + " " +
                   VerdictWord(troubles[i], true);
        }
        ++bads;
    }
    if (bads > kNamed) {
        bad += " and " + std::to_string(bads - kNamed) + " more";
    }
    return bad;
}

// A failed write comes first: a report that was cut short must not end in success even if all
// pieces are good. Bad pieces come next, then the unproven case without checksums, and only then
// the checksum of the whole file.
int VerifyCommand::Summarize(const std::vector<PieceTrouble>& troubles) {
    if (m_writeFailure != 0) {
        m_console.Error(std::string("standard output: ") + std::strerror(m_writeFailure) +
                        "; the report could not be written in full.");
        return kExitFailed;
    }
    const std::string checksums = cli::Printable(m_checksumPath);
    const std::string onlyLengths = "there is no checksum file (" + checksums +
                                    "), so only the pieces' lengths could be checked";
    const std::size_t count = troubles.size();
    const bool verifying = m_run.Verifying();
    std::size_t bads = 0;
    const std::string bad = BadPieces(troubles, bads);
    const std::vector<std::string>& places = m_run.Places();
    // An empty first place would leave a gap in the message, so the bare path separator is shown
    // for it. The first place is read without a test, so Places has to hold at least one.
    std::string looked = places[0].empty() ? std::string(1, platform::kPathSeparator) : places[0];
    for (std::size_t i = 1; i < places.size(); ++i) {
        looked += ", " + places[i];
    }
    if (bads > 0) {
        // What the recovery data here can do about it, on a line of its own.
        const std::string recovery = cli::RecoveryVerdict(m_engine, places,
                                                          verifying ? m_run.Checksums().pieceDigests
                                                                    : std::vector<std::string>());
        if (!recovery.empty()) {
            Put("recovery: " + recovery);
        }
        // The noun follows the total and the verb the bad ones, as in 1 of 5 pieces is not good.
        // The hint at repair hangs on the exact ending of RecoveryVerdict's text, so that wording
        // and this test have to change together.
        m_console.Error(
            std::to_string(bads) + " of " + Count(count, "piece", "pieces") +
            (bads == 1 ? " is" : " are") + " not good (looked in " + cli::Printable(looked) +
            "): " + bad + ". Give the folder of a good copy of each with --from" +
            (recovery.ends_with(": repairable") ? ", or rebuild them with vesk-cli repair." : ".") +
            (verifying ? "" : " Note that " + onlyLengths + "."));
        return kExitFailed;
    }
    if (!verifying) {
        // Not a success: nothing proves that the pieces hold this archive's bytes.
        m_console.Warning((count == 1 ? std::string("The piece is there and readable")
                                      : "All " + std::to_string(count) +
                                            " pieces are there, readable and of lengths that fit") +
                          "; " + onlyLengths +
                          ": nothing proves their bytes (exit status 4). Pack with a checksum "
                          "file to have them proven.");
        // The warning spells out the exit status as a number, so it has to stay in step with this
        // constant.
        return kExitUnchecked;
    }
    // Reached only when each piece matched its checksum. NotChecked still counts as success, but
    // its text claims nothing about the whole file.
    switch (m_run.WholeFile()) {
    case engine::VerifyRun::Whole::NotChecked:
        m_console.Status(
            count == 1 ? "The piece is good: it matches its checksum in " + checksums + "."
                       : "All " + std::to_string(count) +
                             " pieces are good: each matches its checksum in " + checksums + ".");
        return kExitDone;
    case engine::VerifyRun::Whole::Differs:
        m_console.Error("Every piece matches its checksum in " + checksums +
                        ", but joined they do not match the checksum of the whole file there: the "
                        "checksum file itself may be damaged (the pieces, each matching its "
                        "line, still join into what was packed).");
        // The run fails although each piece matched, because the checksums of the pieces and of
        // the whole file contradict each other.
        return kExitFailed;
    case engine::VerifyRun::Whole::Matches:
        break;
    }
    m_console.Status((count == 1 ? "The piece is good: it matches its checksum in " + checksums +
                                       ", as the whole file's."
                                 : "All " + std::to_string(count) +
                                       " pieces are good: each matches its checksum in " +
                                       checksums + ", and joined they match the whole file's."));
    return kExitDone;
}

int VerifyCommand::Refuse(EngineResult result) {
    switch (result) {
    case EngineResult::NoPieces:
        m_console.Error(cli::Printable(m_options.description) +
                        " records no pieces: there is nothing to verify.");
        break;
    case EngineResult::ChecksumFileUnusable:
        m_console.Error(cli::Printable(m_checksumPath) +
                        " cannot be used: " + cli::Printable(m_run.Checksums().reason) +
                        ". No piece was verified: without a checksum file that can be used, "
                        "nothing proves that a piece belongs to this archive.");
        break;
    // Any other result of Begin is told as a failed buffer allocation, so a new kind of result
    // needs a case of its own here.
    default:
        m_console.Error("Unable to allocate memory for a transfer buffer of " +
                        std::to_string(m_options.bufferLimit / 1048576) +
                        " MB; give a smaller --memory.");
        break;
    }
    return kExitFailed;
}

int VerifyCommand::Run() {
    // No pack of this user rewrites the archive while it is read.
    m_engine.m_strOpenedPath = m_options.description;
    // Only ArchiveBusy stops the run; any other result of the lock goes on to the reading. The
    // lock is taken before ReadArchive so that the description is read under it too.
    if (m_engine.LockArchiveForReading() == EngineResult::ArchiveBusy) {
        m_console.Error(cli::Printable(m_engine.m_strFailurePath) + ": " +
                        m_engine.m_strFailureReason +
                        (m_engine.ArchiveHeldByAnotherRun()
                             ? ". Wait until that run has ended, then verify again."
                             : "."));
        return kExitFailed;
    }
    if (!cli::ReadArchive(m_engine, m_options.description, m_console)) {
        return kExitFailed;
    }
    // Set before Begin, as both Refuse and Summarize name this path.
    m_checksumPath = engine::ChecksumFile::PathFor(m_options.description);
    const EngineResult begun = m_run.Begin();
    if (begun != EngineResult::Ok) {
        return Refuse(begun);
    }
    m_console.Bar().Start(m_engine.m_nPieceCount, 0);
    // The run reports through Checked and Progress while it lasts and returns one trouble for each
    // piece, in the order of m_pieces.
    const std::vector<PieceTrouble> troubles = m_run.Run();
    m_console.Bar().Clear();
    return Summarize(troubles);
}

} // namespace

int RunVerifyCommand(const Options& options, Console& console) {
    VerifyCommand run(options, console);
    return run.Run();
}
