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
#include "engine/PieceHashPool.h"
#include "engine/StatusTexts.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Memory.h"
#include "platform/Path.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

std::string Bytes(std::uint64_t n) {
    return engine::WithThousands(n) + (n == 1 ? " byte" : " bytes");
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The length rule of the unpack run (see CArchiveEngine::UnpackNextPiece), put
// for one piece with what verify knows of the others: no piece is empty; with
// three pieces or more the second is not shorter than the first, those between
// the second and the last are as long as the second, and the last is not
// longer. first, second: the lengths of the good copies of pieces 1 and 2,
// where there are such. "" when the piece fits, else what is wrong, as "has
// 1,000 bytes, fewer than d.001's 2,048".
// What is wrong with a piece's length by the engine's rule, in verify's words.
std::string LengthProblem(std::uint32_t index, std::uint64_t length,
                          const std::vector<std::string>& names, std::optional<std::uint64_t> first,
                          std::optional<std::uint64_t> second) {
    using Judged = CArchiveEngine::PieceLength;
    const std::string has = "has " + Bytes(length);
    switch (CArchiveEngine::JudgePieceLength(index, static_cast<std::uint32_t>(names.size()),
                                             length, first, second)) {
    case Judged::Fits:
        return {};
    case Judged::Empty:
        return "is empty";
    case Judged::ShorterThanFirst:
        return has + ", fewer than " + cli::Printable(names[0]) + "'s " +
               engine::WithThousands(*first);
    case Judged::NotAsSecond:
        return has + ", not the " + engine::WithThousands(*second) + " of " +
               cli::Printable(names[1]);
    case Judged::LongerThanSecond:
        break;
    }
    return has + ", more than " + cli::Printable(names[1]) + "'s " + engine::WithThousands(*second);
}

class VerifyRun {
public:
    VerifyRun(const Options& options, Console& console) : m_options(options), m_console(console) {}

    int Run();

private:
    enum class Verdict { Ok, Missing, Damaged, WrongLength };

    // What was found of one piece: the verdict, the good copy when there is
    // one, and what is wrong with each bad copy looked at.
    struct Finding {
        Verdict verdict = Verdict::Missing;
        std::string goodPath;
        std::size_t goodPlace = 0; // in m_places
        std::vector<std::string> notes;
    };

    Finding CheckPiece(std::uint32_t index);
    // Reads a copy through, adding its bytes to the hashes when checksums are
    // checked; "" when it was read whole, else what went wrong.
    std::string ReadCopy(platform::File& file, std::uint32_t index, std::uint64_t length,
                         platform::Sha256& piece, platform::Sha256& whole);
    // The line of a piece: "d.002: damaged (arch/d.002 does not match its checksum)".
    std::string LineOf(std::uint32_t index, const Finding& finding) const;
    int Summarize(const std::vector<Verdict>& verdicts);
    // Writes a line to standard output; a failure is kept to be said at the end.
    void Put(const std::string& line);

    const Options& m_options;
    Console& m_console;
    CArchiveEngine m_engine;
    engine::ChecksumVerdict m_checksums;
    std::string m_checksumPath; // as the user named the description, for messages
    bool m_verifying = false;
    std::vector<std::string> m_places; // beside the description, then each --from
    platform::Buffer m_buffer;
    std::size_t m_chunk = 0;
    // The lengths of pieces 1 and 2 the others are held to: of their good
    // copies, or of the first copies that fit.
    std::optional<std::uint64_t> m_first;
    std::optional<std::uint64_t> m_second;
    platform::Sha256 m_whole; // of the good copies so far, in order, with --whole-file
    // Without --whole-file, the copies beside the description are hashed on a
    // pool, several at once, a few pieces ahead of the one being judged.
    void HashAhead(std::uint32_t upTo);
    struct Ahead {
        std::shared_ptr<engine::PieceHashPool::Piece> piece;
        std::uint64_t length = 0;
    };
    std::unique_ptr<engine::PieceHashPool> m_pool;
    std::vector<Ahead> m_ahead;
    std::uint32_t m_aheadNext = 0;
    bool m_wholeKnown = true; // every piece so far had a good copy
    std::uint64_t m_bytesRead = 0;
    int m_writeFailure = 0; // errno of a failed write to standard output
};

std::string VerifyRun::ReadCopy(platform::File& file, std::uint32_t index, std::uint64_t length,
                                platform::Sha256& piece, platform::Sha256& whole) {
    try {
        for (std::uint64_t left = length; left > 0;) {
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk, left));
            const std::size_t n = file.Read(m_buffer.get(), step);
            if (n == 0) {
                return "ended after " + Bytes(length - left) + " of its " + Bytes(length) +
                       ": it changed while it was read";
            }
            if (m_verifying) {
                piece.Add(m_buffer.get(), n);
                if (m_wholeKnown && m_options.wholeFile) {
                    whole.Add(m_buffer.get(), n);
                }
            }
            left -= n;
            m_bytesRead += n;
            m_console.Bar().Update(index, m_bytesRead);
        }
        if (file.GetLength() != length) {
            return "changed its length while it was read";
        }
        file.Close();
    } catch (const platform::FileError& error) {
        return "cannot be read: " + error.Reason();
    }
    return {};
}

VerifyRun::Finding VerifyRun::CheckPiece(std::uint32_t index) {
    Finding finding;
    bool found = false; // a copy is there, good or not
    // Without a good copy, the length of the first that fits is the one later
    // pieces are held to: a byte flipped in piece 2 does not make piece 3 wrong.
    std::optional<std::uint64_t> fitting;
    auto bad = [&](Verdict verdict, const std::string& note) {
        finding.notes.push_back(note);
        if (!found) {
            finding.verdict = verdict; // the first copy found says what the piece is
        }
        found = true;
    };
    const std::string& name = m_engine.m_pieces[index];
    for (std::size_t at = 0; at < m_places.size(); ++at) {
        const std::string path = platform::JoinPath(m_places[at], name);
        const std::string shown = cli::Printable(path);
        platform::File file;
        if (!file.Open(path)) {
            if (!file.FailureWasMissing()) {
                bad(Verdict::Damaged, shown + " cannot be read: " + file.FailureReason());
            }
            continue;
        }
        const std::uint64_t length = file.GetLength();
        // As the unpack run does, a piece of the wrong length is not read.
        const std::string wrong =
            LengthProblem(index, length, m_engine.m_pieces, m_first, m_second);
        if (!wrong.empty()) {
            bad(Verdict::WrongLength, shown + " " + wrong);
            continue;
        }
        if (!fitting) {
            fitting = length;
        }
        platform::Sha256 piece;
        platform::Sha256 whole = m_whole;
        std::string digest;
        std::string problem;
        if (at == 0 && index < m_ahead.size() && m_ahead[index].piece &&
            m_ahead[index].length == length) {
            try {
                digest = m_pool->Digest(*m_ahead[index].piece);
                if (file.GetLength() != length) {
                    problem = "changed its length while it was read";
                }
            } catch (const platform::FileError& error) {
                problem = "cannot be read: " + error.Reason();
            }
            m_ahead[index].piece.reset();
            m_bytesRead += length;
        } else {
            problem = ReadCopy(file, index, length, piece, whole);
            digest = m_verifying ? piece.HexDigest() : std::string();
        }
        if (!problem.empty()) {
            bad(Verdict::Damaged, shown + " " + problem);
            continue;
        }
        if (m_verifying && digest != m_checksums.pieceDigests[index]) {
            bad(Verdict::Damaged, shown + " " + engine::kPieceDoesNotMatch);
            continue;
        }
        finding.verdict = Verdict::Ok;
        finding.goodPath = path;
        finding.goodPlace = at;
        m_whole = whole;
        if (index == 0) {
            m_first = length;
        } else if (index == 1) {
            m_second = length;
        }
        return finding;
    }
    m_wholeKnown = false;
    if (index == 0) {
        m_first = fitting;
    } else if (index == 1) {
        m_second = fitting;
    }
    return finding;
}

std::string VerifyRun::LineOf(std::uint32_t index, const Finding& finding) const {
    static constexpr const char* kWords[] = {"ok", "missing", "damaged", "wrong length"};
    std::vector<std::string> parts;
    // A good copy elsewhere than beside the description is named first.
    if (finding.verdict == Verdict::Ok && finding.goodPlace != 0) {
        parts.push_back(cli::Printable(finding.goodPath));
    }
    parts.insert(parts.end(), finding.notes.begin(), finding.notes.end());
    std::string line =
        cli::Printable(m_engine.m_pieces[index]) + ": " + kWords[static_cast<int>(finding.verdict)];
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line += (i == 0 ? " (" : "; ") + parts[i];
    }
    return parts.empty() ? line : line + ")";
}

void VerifyRun::Put(const std::string& line) {
    m_console.Bar().Clear();
    errno = 0;
    // Windows' C library may say so only by the stream's error mark.
    if (m_writeFailure == 0 && (!StandardStreams::Write(stdout, line + "\n") ||
                                std::fflush(stdout) != 0 || std::ferror(stdout))) {
        m_writeFailure = errno != 0 ? errno : EIO;
    }
}

int VerifyRun::Summarize(const std::vector<Verdict>& verdicts) {
    if (m_writeFailure != 0) {
        m_console.Error(std::string("standard output: ") + std::strerror(m_writeFailure) +
                        "; the report could not be written in full.");
        return kExitFailed;
    }
    const std::string checksums = cli::Printable(m_checksumPath);
    const std::string onlyLengths = "there is no checksum file (" + checksums +
                                    "), so only the pieces' lengths could be checked";
    const std::size_t count = verdicts.size();
    std::string bad;
    std::size_t bads = 0;
    constexpr std::size_t kNamed = 5;
    static constexpr const char* kWords[] = {"ok", "missing", "damaged", "of the wrong length"};
    for (std::size_t i = 0; i < count; ++i) {
        if (verdicts[i] == Verdict::Ok) {
            continue;
        }
        if (bads < kNamed) {
            bad += (bads == 0 ? "" : ", ") + cli::Printable(m_engine.m_pieces[i]) + " " +
                   kWords[static_cast<int>(verdicts[i])];
        }
        ++bads;
    }
    if (bads > kNamed) {
        bad += " and " + std::to_string(bads - kNamed) + " more";
    }
    std::string looked =
        m_places[0].empty() ? std::string(1, platform::kPathSeparator) : m_places[0];
    for (std::size_t i = 1; i < m_places.size(); ++i) {
        looked += ", " + m_places[i];
    }
    if (bads > 0) {
        // What the recovery data here can do about it, on a line of its own.
        const std::string recovery = cli::RecoveryVerdict(m_engine, m_places,
                                                          m_verifying ? m_checksums.pieceDigests
                                                                      : std::vector<std::string>());
        if (!recovery.empty()) {
            Put("recovery: " + recovery);
        }
        m_console.Error(
            std::to_string(bads) + " of " + Count(count, "piece", "pieces") +
            (bads == 1 ? " is" : " are") + " not good (looked in " + cli::Printable(looked) +
            "): " + bad + ". Give the folder of a good copy of each with --from" +
            (recovery.ends_with(": repairable") ? ", or rebuild them with vesk-cli repair." : ".") +
            (m_verifying ? "" : " Note that " + onlyLengths + "."));
        return kExitFailed;
    }
    if (!m_verifying) {
        // Not a success: nothing proves that the pieces hold this archive's bytes.
        m_console.Warning((count == 1 ? std::string("The piece is there and readable")
                                      : "All " + std::to_string(count) +
                                            " pieces are there, readable and of lengths that fit") +
                          "; " + onlyLengths +
                          ": nothing proves their bytes (exit status 4). Pack with a checksum "
                          "file to have them proven.");
        return kExitUnchecked;
    }
    if (!m_checksums.wholeDigest || !m_options.wholeFile) {
        m_console.Status(
            count == 1 ? "The piece is good: it matches its checksum in " + checksums + "."
                       : "All " + std::to_string(count) +
                             " pieces are good: each matches its checksum in " + checksums + ".");
        return kExitDone;
    }
    if (m_whole.HexDigest() != *m_checksums.wholeDigest) {
        m_console.Error("Every piece matches its checksum in " + checksums +
                        ", but joined they do not match the checksum of the whole file there: the "
                        "checksum file itself may be damaged (the pieces, each matching its "
                        "line, still join into what was packed).");
        return kExitFailed;
    }
    m_console.Status((count == 1 ? "The piece is good: it matches its checksum in " + checksums +
                                       ", as the whole file's."
                                 : "All " + std::to_string(count) +
                                       " pieces are good: each matches its checksum in " +
                                       checksums + ", and joined they match the whole file's."));
    return kExitDone;
}

void VerifyRun::HashAhead(std::uint32_t index) {
    if (!m_pool) {
        return;
    }
    // Two pieces for each thread: none waits while the next one is judged.
    const std::uint64_t upTo =
        std::min<std::uint64_t>(m_ahead.size(), std::uint64_t{index} + 2 * m_pool->Threads() + 1);
    for (; m_aheadNext < upTo; ++m_aheadNext) {
        auto reader = std::make_unique<platform::File>();
        const std::string path = platform::JoinPath(m_places[0], m_engine.m_pieces[m_aheadNext]);
        if (!reader->Open(path)) {
            continue; // judged when its turn comes, as without the pool
        }
        Ahead& ahead = m_ahead[m_aheadNext];
        try {
            ahead.length = reader->GetLength();
        } catch (const platform::FileError&) {
            continue;
        }
        ahead.piece = m_pool->Start(std::move(reader));
        m_pool->Finish(*ahead.piece, ahead.length);
    }
}

int VerifyRun::Run() {
    // No pack of this user rewrites the archive while it is read.
    m_engine.m_strOpenedPath = m_options.description;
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
    const std::uint32_t count = m_engine.m_nPieceCount;
    if (count == 0) {
        m_console.Error(cli::Printable(m_options.description) +
                        " records no pieces: there is nothing to verify.");
        return kExitFailed;
    }
    m_checksums = m_engine.JudgeChecksumFile();
    m_checksumPath = engine::ChecksumFile::PathFor(m_options.description);
    m_verifying = m_checksums.state == engine::ChecksumVerdict::State::Usable;
    if (m_checksums.state == engine::ChecksumVerdict::State::Unusable) {
        m_console.Error(cli::Printable(m_checksumPath) +
                        " cannot be used: " + cli::Printable(m_checksums.reason) +
                        ". No piece was verified: without a checksum file that can be used, "
                        "nothing proves that a piece belongs to this archive.");
        return kExitFailed;
    }
    // Where the unpack run looks first: the description's folder ("" for the root).
    m_places.push_back(platform::FolderPartOf(m_engine.m_strOpenedPath));
    m_places.insert(m_places.end(), m_options.fromDirs.begin(), m_options.fromDirs.end());

    m_chunk = m_options.bufferLimit;
    m_buffer = platform::TryAllocate(m_chunk);
    if (!m_buffer) {
        m_console.Error("Unable to allocate memory for a transfer buffer of " +
                        std::to_string(m_options.bufferLimit / 1048576) +
                        " MB; give a smaller --memory.");
        return kExitFailed;
    }
    std::vector<Verdict> verdicts;
    m_console.Bar().Start(count, 0);
    if (m_verifying && !m_options.wholeFile) {
        m_pool = std::make_unique<engine::PieceHashPool>();
        if (m_pool->Threads() == 0) {
            m_pool.reset(); // no memory for more: one piece after the other
        }
        m_ahead.resize(count);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        HashAhead(i);
        const Finding finding = CheckPiece(i);
        verdicts.push_back(finding.verdict);
        Put(LineOf(i, finding));
        m_console.Bar().Update(i + 1, m_bytesRead);
    }
    m_console.Bar().Clear();
    return Summarize(verdicts);
}

} // namespace

int RunVerifyCommand(const Options& options, Console& console) {
    VerifyRun run(options, console);
    return run.Run();
}
