/*
 * Checks an archive's pieces one after the other without joining them, and tells for each which
 * copy is good and what was wrong with the copies tried before it. Begin must return Ok before
 * Run, since it settles the places, the buffer and whether checksums are compared. Run takes the
 * pieces in order, because the lengths of the first two bind the later ones and the whole-file
 * hash grows piece by piece. A copy is judged by its length first, then by its digest, which is
 * either read here or taken beforehand by a pool.
 */
#include "engine/VerifyRun.h"

#include "engine/ArchiveEngine.h"
#include "platform/CaseBlindNames.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// The first copy found says what the piece is.
void AddBadCopy(PieceFinding& finding, CopyTrouble copy) {
    // Later bad copies join the list but leave the trouble alone: DoesNotMatch in the first place
    // and WrongLength in the second stays DoesNotMatch.
    if (finding.badCopies.empty()) {
        finding.trouble = copy.trouble;
    }
    finding.badCopies.push_back(std::move(copy));
}

} // namespace

// The engine and the reports are held by reference, so both must outlive the run.
VerifyRun::VerifyRun(CArchiveEngine& engine, VerifyReports& reports, Plan plan)
    : m_engine(engine), m_reports(reports), m_plan(std::move(plan)) {}

EngineResult VerifyRun::Begin() {
    if (m_engine.m_nPieceCount == 0) {
        return EngineResult::NoPieces;
    }
    // The one judge unpack asks too.
    m_checksums = m_engine.JudgeChecksumFile();
    // A verdict that is neither Usable nor Unusable goes on with m_verifying false: copies are
    // still read through, but no digest is compared.
    m_verifying = m_checksums.state == ChecksumVerdict::State::Usable;
    if (m_checksums.state == ChecksumVerdict::State::Unusable) {
        return EngineResult::ChecksumFileUnusable;
    }
    // Where the unpack run looks first: the description's folder ("" for the root).
    m_places.push_back(platform::FolderPartOf(m_engine.m_strOpenedPath));
    m_places.insert(m_places.end(), m_plan.fromDirs.begin(), m_plan.fromDirs.end());
    m_chunk = m_plan.bufferLimit;
    m_buffer = platform::TryAllocate(m_chunk);
    if (!m_buffer) {
        return EngineResult::NoMemory;
    }
    // The pool hashes each piece apart, while the whole file's digest needs all bytes in sequence,
    // so the two are not combined.
    if (m_verifying && !m_plan.wholeFile) {
        m_pool = std::make_unique<PieceHashPool>();
        if (m_pool->Threads() == 0) {
            m_pool.reset(); // no memory for more: one piece after the other
        }
        // Sized even when the pool was dropped: the entries then hold no piece, and CheckCopy
        // reads each copy itself.
        m_ahead.resize(m_engine.m_nPieceCount);
    }
    return EngineResult::Ok;
}

std::vector<PieceTrouble> VerifyRun::Run() {
    std::vector<PieceTrouble> troubles;
    for (std::uint32_t i = 0; i < m_engine.m_nPieceCount; ++i) {
        // Comes before the check, so that CheckCopy finds piece i already handed to the pool.
        HashAhead(i);
        const PieceFinding finding = CheckPiece(i);
        troubles.push_back(finding.trouble);
        m_reports.Checked(finding);
        // A piece hashed on the pool, or refused for its length, sends no Progress while it is
        // judged; this call brings the count up to date.
        m_reports.Progress(i + 1, m_bytesRead);
    }
    return troubles;
}

VerifyRun::Whole VerifyRun::WholeFile() const {
    if (!m_checksums.wholeDigest || !m_plan.wholeFile) {
        return Whole::NotChecked;
    }
    return m_whole.HexDigest() == *m_checksums.wholeDigest ? Whole::Matches : Whole::Differs;
}

// An empty length clears the value, so later pieces are judged without it. From index 2 on nothing
// changes.
void VerifyRun::HoldTo(std::uint32_t index, std::optional<std::uint64_t> length) {
    if (index == 0) {
        m_first = length;
    } else if (index == 1) {
        m_second = length;
    }
}

PieceFinding VerifyRun::CheckPiece(std::uint32_t index) {
    PieceFinding finding;
    finding.index = index;
    // Without a good copy, the length of the first that fits is the one later
    // pieces are held to: a byte flipped in piece 2 does not make piece 3 wrong.
    std::optional<std::uint64_t> fitting;
    for (std::size_t at = 0; at < m_places.size(); ++at) {
        const std::string path = platform::PathIgnoringCase(m_places[at], m_engine.m_pieces[index]);
        platform::File file;
        if (!file.Open(path)) {
            // A copy that is not there is no trouble of its own. If no place has one, the finding
            // keeps its initial Missing.
            if (!file.FailureWasMissing()) {
                CopyTrouble copy;
                copy.path = path;
                copy.trouble = PieceTrouble::Unreadable;
                copy.reason = file.FailureReason();
                AddBadCopy(finding, std::move(copy));
            }
            continue;
        }
        if (CheckCopy(index, at, path, file, finding, fitting)) {
            // Bad copies in earlier places may have set a trouble. It is cleared here, while
            // badCopies still lists them.
            finding.trouble = PieceTrouble::None;
            finding.goodPath = path;
            finding.goodPlace = at;
            return finding;
        }
    }
    // The joined bytes have a gap from here on, so ReadCopy stops feeding the whole-file hash.
    m_wholeKnown = false;
    HoldTo(index, fitting);
    return finding;
}

bool VerifyRun::CheckCopy(std::uint32_t index, std::size_t at, const std::string& path,
                          platform::File& file, PieceFinding& finding,
                          std::optional<std::uint64_t>& fitting) {
    const std::uint64_t length = file.GetLength();
    CopyTrouble copy;
    copy.path = path;
    // As the unpack run does, a piece of the wrong length is not read.
    copy.judged =
        CArchiveEngine::JudgePieceLength(index, m_engine.m_nPieceCount, length, m_first, m_second);
    if (copy.judged != CArchiveEngine::PieceLength::Fits) {
        copy.trouble = PieceTrouble::WrongLength;
        copy.length = length;
        copy.first = m_first;
        copy.second = m_second;
        AddBadCopy(finding, std::move(copy));
        return false;
    }
    // Set before the contents are judged, so a copy that then fails its checksum still lends its
    // length to later pieces.
    if (!fitting) {
        fitting = length;
    }
    platform::Sha256 piece;
    // A working copy of the running hash: the bytes of a copy that turns out bad are dropped with
    // it, and m_whole takes it over only after the last test.
    platform::Sha256 whole = m_whole;
    std::string digest;
    // The pool hashes only copies in the first place. If the length is no longer the one it was
    // started with, its digest is passed over and the copy is read here.
    if (at == 0 && index < m_ahead.size() && m_ahead[index].piece &&
        m_ahead[index].length == length) {
        digest = DigestAhead(index, length, file, copy);
    } else {
        copy.trouble = ReadCopy(file, index, length, piece, whole, copy);
        digest = m_verifying ? piece.HexDigest() : std::string();
    }
    if (copy.trouble == PieceTrouble::None && m_verifying &&
        digest != m_checksums.pieceDigests[index]) {
        copy.trouble = PieceTrouble::DoesNotMatch;
    }
    if (copy.trouble != PieceTrouble::None) {
        AddBadCopy(finding, std::move(copy));
        return false;
    }
    m_whole = whole;
    HoldTo(index, length);
    return true;
}

std::string VerifyRun::DigestAhead(std::uint32_t index, std::uint64_t length, platform::File& file,
                                   CopyTrouble& copy) {
    std::string digest;
    try {
        digest = m_pool->Digest(*m_ahead[index].piece);
        // The digest stands for the length that was judged, so the file must still have it once
        // the hashing is done.
        if (file.GetLength() != length) {
            copy.trouble = PieceTrouble::ChangedWhileRead;
        }
    } catch (const platform::FileError& error) {
        copy.trouble = PieceTrouble::Unreadable;
        copy.reason = error.Reason();
    }
    // The piece is used once; letting it go here keeps finished pieces from piling up during a
    // long run.
    m_ahead[index].piece.reset();
    m_bytesRead += length;
    return digest;
}

PieceTrouble VerifyRun::ReadCopy(platform::File& file, std::uint32_t index, std::uint64_t length,
                                 platform::Sha256& piece, platform::Sha256& whole,
                                 CopyTrouble& copy) {
    try {
        // With a length of 10 and a chunk of 4 the steps are 4, 4 and 2. A short read only makes
        // for more steps, as left falls by what was really read. An empty piece skips the loop.
        for (std::uint64_t left = length; left > 0;) {
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk, left));
            const std::size_t n = file.Read(m_buffer.get(), step);
            // The file ended early: with a length of 10 and 2 bytes left, endedAfter is 8.
            if (n == 0) {
                copy.length = length;
                copy.endedAfter = length - left;
                return PieceTrouble::ChangedWhileRead;
            }
            if (m_verifying) {
                piece.Add(m_buffer.get(), n);
                if (m_wholeKnown && m_plan.wholeFile) {
                    whole.Add(m_buffer.get(), n);
                }
            }
            left -= n;
            m_bytesRead += n;
            m_reports.Progress(index, m_bytesRead);
        }
        // The loop stops at the judged length, so bytes appended meanwhile show only here.
        if (file.GetLength() != length) {
            return PieceTrouble::ChangedWhileRead;
        }
        file.Close();
    } catch (const platform::FileError& error) {
        copy.reason = error.Reason();
        return PieceTrouble::Unreadable;
    }
    return PieceTrouble::None;
}

// Keeps a window of pieces in work. With 4 threads, index 0 starts pieces 0 to 8 and index 1 adds
// piece 9; m_aheadNext only moves forward, so no piece is started twice.
void VerifyRun::HashAhead(std::uint32_t index) {
    if (!m_pool) {
        return;
    }
    // Two pieces for each thread: none waits while the next one is judged.
    const std::uint64_t upTo =
        std::min<std::uint64_t>(m_ahead.size(), std::uint64_t{index} + 2 * m_pool->Threads() + 1);
    for (; m_aheadNext < upTo; ++m_aheadNext) {
        auto reader = std::make_unique<platform::File>();
        const std::string path = platform::PathIgnoringCase(m_places[0], m_engine.m_pieces[m_aheadNext]);
        if (!reader->Open(path)) {
            continue; // judged when its turn comes, as without the pool
        }
        Ahead& ahead = m_ahead[m_aheadNext];
        try {
            ahead.length = reader->GetLength();
        } catch (const platform::FileError&) {
            // Without a piece in its entry, this one is read by ReadCopy when its turn comes.
            continue;
        }
        // The reader is handed over here, which is why its length was taken before.
        ahead.piece = m_pool->Start(std::move(reader));
        m_pool->Finish(*ahead.piece, ahead.length);
    }
}

} // namespace engine
