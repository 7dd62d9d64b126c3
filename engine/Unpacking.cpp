// Unpacking: the pieces of an archive, in order, into one new file.
#include "engine/ArchiveEngine.h"

#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/PieceNames.h"
#include "engine/StatusTexts.h"
#include "platform/CaseBlindNames.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

using engine::PieceTrouble;

// Byte counts as every message writes them, under this file's short name.
std::string Bytes(std::uint64_t n) {
    return engine::ByteCount(n);
}

} // namespace

std::string CArchiveEngine::UnpackPiecePath(const std::string& dir, std::uint32_t index) const {
    // The separator is added in every case: a directory that ends in one gives
    // two in a row, which names the same file. A piece copied off a FAT disk
    // as PHOTOS.001 is taken for photos.001 when there is no photos.001.
    return platform::PathIgnoringCase(dir, m_pieces[index]);
}

// True when the output would take the name of one of the archive's pieces in
// dir, whether that piece is there yet or not: a later piece looked for there
// would then be the output itself, or be overwritten by it.
bool CArchiveEngine::OutputTakesPieceName(const std::string& dir) const {
    if (m_strOutputPath.empty()) {
        return false;
    }
    const std::string folder = platform::FolderOf(m_strOutputPath);
    if (folder != dir && !platform::IsSameFile(folder, dir)) {
        return false;
    }
    const std::string name = platform::FileNameOf(m_strOutputPath);
    return std::any_of(m_pieces.begin(), m_pieces.end(), [&](const std::string& piece) {
        return platform::SameNameIgnoringCase(name, piece);
    });
}

EngineResult CArchiveEngine::BeginUnpack(std::string outputPath) {
    return StartUnpack(false, outputPath);
}

EngineResult CArchiveEngine::BeginUnpackToStandardOutput() {
    return StartUnpack(true, {});
}

EngineResult CArchiveEngine::StartUnpack(bool toStandardOutput, const std::string& outputPath) {
    m_nMode = EngineMode::Unpack;
    if (m_nPieceCount == 0) {
        return EngineResult::NoPieces;
    }
    const EngineResult judged = JudgeChecksumsBeforeUnpack();
    if (judged != EngineResult::Ok) {
        return judged;
    }
    // A description named without any directory lies in the current directory;
    // one in the root ("/photos.vsk") gives "" and so "/photos.001".
    std::string archiveDir = platform::FolderPartOf(m_strOpenedPath);
    m_fileOut.Close(); // an earlier run's output that was never finished goes
    m_removedLeftovers.clear();
    m_leftoverFolders.clear();
    // Shared with other readers for the whole run; a run that writes the
    // archive has it alone, and this one stops before it writes a byte.
    const EngineResult locked = TakeArchiveLock(m_strOpenedPath, false);
    if (locked != EngineResult::Ok) {
        return locked;
    }
    ReleaseUnlessBegun release{m_archiveLock};
    m_strOutputPath = outputPath;

    if (!toStandardOutput) {
        const EngineResult created = CreateOutput(outputPath, archiveDir);
        if (created != EngineResult::Ok) {
            m_strOutputPath.clear();
            return created;
        }
    } else {
        m_fileOut.AttachStandardOutput();
    }
    m_strArchiveDir = archiveDir;
    m_strLastPieceDir = archiveDir;
    m_bVerifying =
        m_checksumVerdict.state == engine::ChecksumVerdict::State::Usable && !m_bJoinUnchecked ? 1
                                                                                               : 0;
    m_expectedDigests = m_bVerifying ? m_checksumVerdict.pieceDigests : std::vector<std::string>();
    // Every piece line matching, in the order the description fixes, proves
    // every byte of the output: a whole-file line is not checked again here.
    m_allPiecesBeside = true;
    m_hashedAhead.clear();
    m_hashedAhead.resize(m_bVerifying ? m_nPieceCount : 0);
    DropJoinedAhead(false);
    m_nPieceIndex = 0;
    m_nStepsPerPiece = static_cast<std::int32_t>(100 / m_nPieceCount);
    m_pieceLengths.clear();
    m_nBytesJoined = 0;
    m_copyCounter.Restart(0, m_nPieceCount);
    m_bStopRequested = 0;
    m_strUnlistedPiece.clear();
    release.begun = true;
    return UnpackNextPiece();
}

EngineResult CArchiveEngine::JudgeChecksumsBeforeUnpack() {
    // Before anything is created: a checksum file that cannot be used is never
    // set aside without the user's word.
    m_bVerifying = 0;
    // Its identity before it is read: a checksum file rewritten during the
    // run no longer matches it at the end.
    m_checksumIdentity = platform::IdentityOfTarget(engine::ChecksumFile::PathFor(m_strOpenedPath));
    m_checksumVerdict = JudgeChecksumFile();
    if (m_checksumVerdict.state == engine::ChecksumVerdict::State::Unusable && !m_bJoinUnchecked) {
        m_strFailurePath = m_checksumVerdict.path;
        m_strFailureReason = m_checksumVerdict.reason;
        return EngineResult::ChecksumFileUnusable;
    }
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::CreateOutput(const std::string& outputPath,
                                          const std::string& archiveDir) {
    // The checksum file is the archive's as much as the description is.
    bool overwrites =
        platform::MightBeSameFile(outputPath, m_strOpenedPath) ||
        platform::MightBeSameFile(outputPath, engine::ChecksumFile::PathFor(m_strOpenedPath));
    for (std::uint32_t i = 0; i < m_nPieceCount && !overwrites; ++i) {
        overwrites = platform::IsSameFile(outputPath, UnpackPiecePath(archiveDir, i));
    }
    overwrites = overwrites || OutputTakesPieceName(archiveDir.empty() ? "/" : archiveDir) ||
                 std::any_of(m_searchDirs.begin(), m_searchDirs.end(),
                             [&](const std::string& dir) { return OutputTakesPieceName(dir); });
    if (overwrites) {
        return EngineResult::OverwritesArchive;
    }
    EngineResult target = CheckKind(outputPath);
    if (target == EngineResult::Ok && !m_bReplaceExisting &&
        platform::KindOfEntry(outputPath) != platform::EntryKind::Missing) {
        m_strFailurePath = outputPath;
        m_strFailureReason = "File exists";
        target = EngineResult::ReplacesFile;
    }
    if (target != EngineResult::Ok) {
        return target;
    }
    RemoveLeftoversIn(platform::FolderOf(outputPath));
    // Replacing is agreed; where the disk has room for one copy only, the
    // earlier file goes first (the user was told), else it stays until the
    // joined file takes its name.
    m_removedEarlier.clear();
    if (m_bReplaceExisting && OutputRoomForOneCopyOnly(outputPath)) {
        if (!platform::RemoveFile(outputPath, &m_strFailureReason)) {
            m_strFailurePath = outputPath;
            platform::ShowMessageBox("Error creating output file.\n" + m_strFailureReason, "Vesk",
                                     platform::MB_OK);
            return EngineResult::CreateFailed;
        }
        m_removedEarlier.push_back(outputPath);
    }
    if (!m_fileOut.Create(outputPath)) {
        m_strFailurePath = outputPath;
        m_strFailureReason = m_fileOut.FailureReason();
        platform::ShowMessageBox("Error creating output file.\n" + m_strFailureReason, "Vesk",
                                 platform::MB_OK);
        return EngineResult::CreateFailed;
    }
    return EngineResult::Ok;
}

bool CArchiveEngine::OutputRoomForOneCopyOnly(const std::string& outputPath) const {
    const auto earlier = platform::IdentityOf(outputPath);
    if (!earlier || !earlier->regular || m_nPieceCount == 0) {
        return false;
    }
    const auto space = platform::MountedVolumes::SpaceAt(platform::FolderOf(outputPath));
    if (!space) {
        return false;
    }
    // The joined file is as long as the pieces: those found where the run
    // looks first, and each one not found as long as the longest that is.
    std::vector<std::string> dirs = {platform::FolderPartOf(m_strOpenedPath)};
    dirs.insert(dirs.end(), m_searchDirs.begin(), m_searchDirs.end());
    std::uint64_t joined = 0;
    std::uint64_t longest = 0;
    std::uint32_t missing = 0;
    for (std::uint32_t i = 0; i < m_nPieceCount; ++i) {
        std::optional<platform::FileIdentity> piece;
        for (const std::string& dir : dirs) {
            if ((piece = platform::IdentityOf(UnpackPiecePath(dir, i)))) {
                break;
            }
        }
        if (!piece) {
            ++missing;
            continue;
        }
        joined += piece->length;
        longest = std::max(longest, piece->length);
    }
    if (longest == 0) {
        return false; // nothing to measure by
    }
    joined += missing * longest;
    const std::uint64_t block = std::max<std::uint64_t>(space->blockSize, 1);
    const std::uint64_t needed = (joined + block - 1) / block * block;
    const bool bytesShort = space->freeBytes < needed;
    const bool fileShort = space->totalFiles != 0 && space->freeFiles == 0;
    return (bytesShort || fileShort) && space->freeBytes + earlier->allocatedBytes >= needed;
}

// The description records no lengths, but the pieces show them: every piece
// between the first and the last is as long as the second, the first (smaller
// by the room kept for the description) and the last (the rest) are not
// longer, and none is empty. Archives of one or two pieces have less to compare.
CArchiveEngine::PieceLength CArchiveEngine::JudgePieceLength(std::uint32_t index,
                                                             std::uint32_t count,
                                                             std::uint64_t length,
                                                             std::optional<std::uint64_t> first,
                                                             std::optional<std::uint64_t> second) {
    if (length == 0) {
        return PieceLength::Empty;
    }
    if (count <= 2 || index == 0) {
        return PieceLength::Fits;
    }
    if (index == 1) {
        return first && *first > length ? PieceLength::ShorterThanFirst : PieceLength::Fits;
    }
    if (!second) {
        return PieceLength::Fits;
    }
    if (index + 1 < count && length != *second) {
        return PieceLength::NotAsSecond;
    }
    if (index + 1 == count && length > *second) {
        return PieceLength::LongerThanSecond;
    }
    return PieceLength::Fits;
}

EngineResult CArchiveEngine::CheckPieceLength(std::uint64_t length) {
    if (m_bIgnoreLengths) {
        return EngineResult::Ok;
    }
    const std::uint32_t index = m_nPieceIndex;
    const std::string& name = m_pieces[index];
    const auto known = [this](std::size_t i) {
        return i < m_pieceLengths.size() ? std::optional<std::uint64_t>(m_pieceLengths[i])
                                         : std::nullopt;
    };
    auto mismatch = [&](const std::string& longName, std::uint64_t longLength,
                        const std::string& shortName, std::uint64_t shortLength) {
        m_strFailureReason = longName + " is " + Bytes(longLength) + " long, but " + shortName +
                             " only " + Bytes(shortLength) + ": " + shortName +
                             " is probably cut short.";
        return EngineResult::LengthMismatch;
    };
    switch (JudgePieceLength(index, m_nPieceCount, length, known(0), known(1))) {
    case PieceLength::Fits:
        return EngineResult::Ok;
    case PieceLength::Empty:
        m_strFailureReason = name + " is empty: a piece always holds some bytes.";
        return EngineResult::LengthMismatch;
    case PieceLength::ShorterThanFirst:
        return mismatch(m_pieces[0], m_pieceLengths[0], name, length);
    case PieceLength::NotAsSecond:
        return length < m_pieceLengths[1] ? mismatch(m_pieces[1], m_pieceLengths[1], name, length)
                                          : mismatch(name, length, m_pieces[1], m_pieceLengths[1]);
    case PieceLength::LongerThanSecond:
        break;
    }
    return mismatch(name, length, m_pieces[1], m_pieceLengths[1]);
}

EngineResult CArchiveEngine::UnpackNextPiece() {
    const bool proveFirst = m_bProveBeforeJoin;
    m_bProveBeforeJoin = false; // for this attempt only
    JoiningPiece piece;
    piece.elsewhere = !m_strNextPieceDir.empty();
    piece.dir = piece.elsewhere ? m_strNextPieceDir : m_strArchiveDir;
    piece.path = UnpackPiecePath(piece.dir, m_nPieceIndex);
    m_strNextPieceDir.clear(); // one attempt only, whatever comes of it
    m_strFailurePath = piece.path;
    m_strFailureReason.clear();
    m_bPieceMissing = 0;
    m_pieceTrouble = PieceTrouble::None;
    std::uint64_t joinedBefore = 0;
    std::shared_ptr<engine::PieceHashPool::Piece> hashing;
    const bool aheadTaken = TakeJoinedAhead(piece, joinedBefore, hashing);
    if (!aheadTaken) {
        const EngineResult opened = OpenPieceToJoin(piece);
        if (opened != EngineResult::Ok) {
            return opened;
        }
    }
    std::size_t chunk = std::min<std::uint64_t>(piece.length, m_nBufferLimit);
    auto buffer = platform::TryAllocate(chunk + 1);
    if (!buffer) {
        if (hashing) {
            HashPool().Abandon(*hashing);
            if (!m_strOutputPath.empty()) {
                m_fileOut.TruncateTo(joinedBefore);
            }
            m_nBytesJoined = joinedBefore;
            m_copyCounter.Set(joinedBefore);
        }
        m_fileIn.Close();
        return EngineResult::NoMemory;
    }
    if (!aheadTaken) {
        const EngineResult joined =
            ProveAndJoin(piece, joinedBefore, proveFirst, buffer.get(), chunk, hashing);
        if (joined != EngineResult::Ok) {
            return joined;
        }
    }
    const std::string digest = AwaitDigest(piece, joinedBefore, buffer.get(), chunk, hashing);
    const EngineResult judged = JudgeJoinedPiece(piece, joinedBefore, digest);
    if (judged != EngineResult::Ok) {
        if (m_joinedAhead.hashing) {
            DropJoinedAhead(false); // cut back with this piece
            m_copyCounter.BeginPiece(m_nPieceIndex, joinedBefore, piece.length);
            m_copyCounter.Set(joinedBefore);
        }
        return judged;
    }
    buffer.reset();
    return PieceJoined(piece);
}

// The last call joined this piece already: it is taken to be judged now.
// Anything else, and the piece joined ahead goes as if it had never been.
bool CArchiveEngine::TakeJoinedAhead(JoiningPiece& piece, std::uint64_t& joinedBefore,
                                     std::shared_ptr<engine::PieceHashPool::Piece>& hashing) {
    if (!m_joinedAhead.hashing || m_joinedAhead.index != m_nPieceIndex || piece.elsewhere ||
        m_bStopRequested) {
        DropJoinedAhead(true);
        joinedBefore = m_nBytesJoined; // where the output was cut back to
        return false;
    }
    piece = m_joinedAhead.piece;
    joinedBefore = m_joinedAhead.joinedBefore;
    hashing = std::move(m_joinedAhead.hashing);
    m_joinedAhead = JoinedAhead();
    return true;
}

EngineResult CArchiveEngine::ProveAndJoin(const JoiningPiece& piece, std::uint64_t joinedBefore,
                                          bool proveFirst, char* buffer, std::size_t chunk,
                                          std::shared_ptr<engine::PieceHashPool::Piece>& hashing) {
    if (proveFirst && m_bVerifying && m_strOutputPath.empty()) {
        // Standard output cannot be taken back: a copy nobody pointed to is
        // read through once before it may go there.
        const EngineResult proven = ProvePieceBeforeJoin(piece.path, buffer, chunk, piece.length);
        if (proven != EngineResult::Ok) {
            m_fileIn.Close();
            return proven;
        }
    }
    m_copyCounter.BeginPiece(m_nPieceIndex, joinedBefore, piece.length);
    return JoinPieceBytes(piece, buffer, chunk, hashing);
}

// Verifying, the piece's digest once the pool has it; the next piece is
// joined meanwhile where it may be.
std::string
CArchiveEngine::AwaitDigest(const JoiningPiece& piece, std::uint64_t joinedBefore, char* buffer,
                            std::size_t chunk,
                            const std::shared_ptr<engine::PieceHashPool::Piece>& hashing) {
    if (!hashing) {
        return {};
    }
    if (MayJoinAhead(piece)) {
        JoinAhead(piece, joinedBefore, buffer, chunk);
    }
    try {
        return HashPool().Digest(*hashing);
    } catch (...) {
        DropJoinedAhead(true);
        throw;
    }
}

// A piece joined and found right: on to the next, or to the end.
EngineResult CArchiveEngine::PieceJoined(const JoiningPiece& piece) {
    m_pieceLengths.push_back(piece.length);
    // What is joined so far goes to the device while the next piece is read,
    // so the flush before the output takes its name finds little left.
    m_fileOut.StartWriteBack();
    m_strLastPieceDir = piece.dir;
    m_allPiecesBeside = m_allPiecesBeside && !piece.elsewhere;
    ++m_nPieceIndex;
    if (m_nPieceIndex < m_nPieceCount) {
        return EngineResult::NextPiece;
    }
    // Held, the output keeps its temporary name until FinishUnpack.
    return m_bHoldOutput ? EngineResult::Finished : FinishUnpack();
}

bool CArchiveEngine::MayJoinAhead(const JoiningPiece& piece) const {
    // Into a file only (standard output cannot be cut back), from beside the
    // description, and not with an answer that holds for one piece alone.
    return m_bVerifying && !m_strOutputPath.empty() && !piece.elsewhere && !m_bIgnoreLengths &&
           m_nPieceIndex + 1 < m_nPieceCount && !m_bStopRequested;
}

void CArchiveEngine::JoinAhead(const JoiningPiece& piece, std::uint64_t joinedBefore, char* buffer,
                               std::size_t chunk) {
    // Joined as the next call would join it, with this piece's length known
    // to the length check; whatever it meets is left for that call to meet.
    const std::uint32_t index = m_nPieceIndex;
    m_pieceLengths.push_back(piece.length);
    ++m_nPieceIndex;
    JoiningPiece next;
    next.dir = m_strArchiveDir;
    next.path = UnpackPiecePath(next.dir, m_nPieceIndex);
    const std::uint64_t nextBefore = m_nBytesJoined;
    std::shared_ptr<engine::PieceHashPool::Piece> hashing;
    try {
        if (OpenPieceToJoin(next) == EngineResult::Ok) {
            m_copyCounter.BeginPiece(m_nPieceIndex, nextBefore, next.length);
            if (JoinPieceBytes(next, buffer, chunk, hashing) != EngineResult::Ok) {
                hashing.reset();
            }
        }
    } catch (const platform::FileError&) {
        hashing.reset();
        m_fileIn.Close();
    }
    m_pieceLengths.pop_back();
    m_nPieceIndex = index;
    m_strFailureReason.clear();
    m_bPieceMissing = 0;
    m_pieceTrouble = PieceTrouble::None;
    m_strNextPieceDir.clear();
    if (hashing) {
        m_joinedAhead = {index + 1, next, nextBefore, std::move(hashing)};
    } else {
        if (m_nBytesJoined != nextBefore) {
            m_fileOut.TruncateTo(nextBefore);
            m_nBytesJoined = nextBefore;
        }
        m_copyCounter.BeginPiece(index, joinedBefore, piece.length);
        m_copyCounter.Set(nextBefore);
    }
}

void CArchiveEngine::DropJoinedAhead(bool cut) {
    if (!m_joinedAhead.hashing) {
        return;
    }
    const JoinedAhead ahead = std::move(m_joinedAhead);
    m_joinedAhead = JoinedAhead();
    HashPool().Abandon(*ahead.hashing);
    if (cut) {
        m_fileOut.TruncateTo(ahead.joinedBefore);
        m_nBytesJoined = ahead.joinedBefore;
        m_copyCounter.Set(ahead.joinedBefore);
    }
}

// Opens the piece and checks that it can be joined: not the output itself,
// and of a length that fits the pieces before it.
EngineResult CArchiveEngine::OpenPieceToJoin(JoiningPiece& piece) {
    if (piece.elsewhere && OutputTakesPieceName(piece.dir)) {
        return EngineResult::OverwritesArchive;
    }
    // Known again when its copy ends: a piece replaced or written to meanwhile
    // is not the one read.
    piece.identity = platform::IdentityOfTarget(piece.path);
    if (!m_fileIn.Open(piece.path)) {
        m_strFailureReason = m_fileIn.FailureReason();
        m_bPieceMissing = m_fileIn.FailureWasMissing() ? 1 : 0;
        m_pieceTrouble = m_bPieceMissing ? PieceTrouble::Missing : PieceTrouble::Unreadable;
        return EngineResult::OpenFailed;
    }
    // A piece found in another directory can still be the output itself;
    // appending a file to itself would never end.
    if (m_fileIn.IsSameFileAs(m_fileOut)) {
        m_fileIn.Close();
        return EngineResult::OverwritesArchive;
    }
    piece.length = m_fileIn.GetLength();
    EngineResult fits = CheckPieceLength(piece.length);
    if (fits == EngineResult::LengthMismatch && m_bVerifying) {
        fits = EngineResult::PieceDamaged; // a checksum file says what the piece must be
    }
    if (fits != EngineResult::Ok) {
        m_pieceTrouble = PieceTrouble::WrongLength;
        m_fileIn.Close();
        if (piece.elsewhere) {
            m_strNextPieceDir = piece.dir; // joined anyway, it is this copy that is taken
        }
    }
    return fits;
}

// Verifying, the piece is hashed on the pool from a handle of its own, right
// behind the copy: what the copy read is still in the cache.
EngineResult CArchiveEngine::StartJoinHash(const JoiningPiece& piece,
                                           std::shared_ptr<engine::PieceHashPool::Piece>& hashing) {
    if (!m_bVerifying) {
        return EngineResult::Ok;
    }
    if (HashPool().Threads() == 0) {
        m_fileIn.Close();
        return EngineResult::NoMemory;
    }
    if (!piece.elsewhere) {
        HashPiecesAhead(m_nPieceIndex);
        HashedAhead& ahead = m_hashedAhead[m_nPieceIndex];
        if (ahead.piece && SameIdentity(ahead.identity, piece.identity) &&
            ahead.identity->length == piece.length) {
            hashing = std::move(ahead.piece);
        }
        ahead.piece.reset();
    }
    if (!hashing) {
        auto reader = std::make_unique<platform::File>();
        if (!reader->OpenWritten(m_fileIn)) {
            throw platform::FileError(piece.path, reader->FailureReason());
        }
        hashing = HashPool().Start(std::move(reader));
    }
    return EngineResult::Ok;
}

// Appends exactly the length the piece had when it was opened: a piece that
// gives fewer bytes, or changes its length meanwhile, cannot be trusted.
// Inside the kernel where it can; through the buffer between file systems,
// into standard output, or once the kernel gives nothing. Verifying, hashing
// is the piece's hash on the pool, its last byte handed over; its digest is
// the caller's to wait for.
EngineResult
CArchiveEngine::JoinPieceBytes(const JoiningPiece& piece, char* buffer, std::size_t chunk,
                               std::shared_ptr<engine::PieceHashPool::Piece>& hashing) {
    const std::uint64_t length = piece.length;
    const EngineResult started = StartJoinHash(piece, hashing);
    if (started != EngineResult::Ok) {
        return started;
    }
    struct AbandonUnlessDone {
        engine::PieceHashPool* pool;
        std::shared_ptr<engine::PieceHashPool::Piece>& piece;
        bool done = false;
        ~AbandonUnlessDone() {
            if (piece && !done) {
                pool->Abandon(*piece);
                piece.reset();
            }
        }
    } abandon{m_hashPool.get(), hashing};
    bool kernelCopy = true;
    for (std::uint64_t left = length; left > 0;) {
        if (m_bStopRequested) {
            m_fileIn.Close(); // the output stays unfinished, under its temporary name
            return EngineResult::Stopped;
        }
        const std::size_t step = std::min<std::uint64_t>(chunk, left);
        std::size_t n = kernelCopy ? m_fileOut.CopyFrom(m_fileIn, step) : 0;
        if (n == 0) {
            kernelCopy = false;
            n = m_fileIn.Read(buffer, step);
            if (n == 0) {
                throw platform::FileError(piece.path, "Ended after " + Bytes(length - left) +
                                                          " of its " + Bytes(length) +
                                                          "; the piece changed while it was read");
            }
            m_fileOut.Write(buffer, n);
        }
        left -= n;
        m_nBytesJoined += n;
        m_copyCounter.Set(m_nBytesJoined);
        if (hashing) {
            HashPool().Advance(*hashing, length - left);
        }
    }
    if (hashing) {
        HashPool().Finish(*hashing, length);
    }
    if (m_fileIn.GetLength() != length) {
        throw platform::FileError(piece.path, "Changed its length while it was read, from " +
                                                  Bytes(length) + " to " +
                                                  Bytes(m_fileIn.GetLength()));
    }
    m_fileIn.Close();
    abandon.done = true;
    return EngineResult::Ok;
}

// The joined piece is kept when it is still the file opened and, verifying,
// matches its line; otherwise the output goes back to where it began.
EngineResult CArchiveEngine::JudgeJoinedPiece(const JoiningPiece& piece, std::uint64_t joinedBefore,
                                              const std::string& digest) {
    if (!SameIdentity(piece.identity, platform::IdentityOfTarget(piece.path))) {
        // Damaged as far as this run can tell: it goes the way of a piece that
        // does not match its checksum, and is asked for again.
        if (!m_strOutputPath.empty()) {
            m_fileOut.TruncateTo(joinedBefore);
        }
        m_nBytesJoined = joinedBefore;
        m_copyCounter.Set(joinedBefore);
        m_strFailureReason = "Was replaced or changed while it was copied: the piece is damaged";
        m_pieceTrouble = PieceTrouble::ChangedWhileRead;
        return EngineResult::PieceDamaged;
    }
    if (m_bVerifying && digest != m_expectedDigests[m_nPieceIndex]) {
        // Not kept: the output goes back to where this piece began (standard
        // output cannot be taken back; the caller says so).
        if (!m_strOutputPath.empty()) {
            m_fileOut.TruncateTo(joinedBefore);
        }
        m_nBytesJoined = joinedBefore;
        m_copyCounter.Set(joinedBefore);
        m_strFailureReason = engine::kPieceDoesNotMatch;
        m_pieceTrouble = PieceTrouble::DoesNotMatch;
        if (piece.elsewhere) {
            m_strNextPieceDir.clear();
        }
        return EngineResult::PieceDamaged;
    }
    return EngineResult::Ok;
}

// After the last piece: only now does the output take its name, flushed to
// the device, so the user may take the disks away once this returns.
EngineResult CArchiveEngine::FinishUnpack() {
    const std::string dir = m_strLastPieceDir;
    CheckArchiveUnchanged();
    if (!m_fileOut.Commit(m_bReplaceExisting != 0, true)) {
        throw platform::FileError(m_strOutputPath, m_fileOut.FailureReason());
    }
    m_archiveLock.Release();
    const std::string next =
        platform::JoinPath(dir, engine::PieceBase(m_strDescriptionName) +
                                    engine::FormatPieceNumber(m_nPieceCount + 1));
    m_strUnlistedPiece =
        m_nPieceCount < kMaxPieces && platform::KindOfEntry(next) != platform::EntryKind::Missing
            ? next
            : std::string();
    return EngineResult::Finished;
}

void CArchiveEngine::HashPiecesAhead(std::uint32_t index) {
    // Two pieces for each thread: the next is hashed by the time it is joined.
    const std::uint32_t upTo = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        m_hashedAhead.size(), std::uint64_t{index} + 2 * HashPool().Threads() + 1));
    for (std::uint32_t k = index; k < upTo; ++k) {
        HashedAhead& ahead = m_hashedAhead[k];
        if (ahead.identity) {
            continue; // started, or taken
        }
        const std::string path = UnpackPiecePath(m_strArchiveDir, k);
        ahead.identity = platform::IdentityOfTarget(path);
        auto reader = std::make_unique<platform::File>();
        if (!ahead.identity || !reader->Open(path)) {
            continue; // missing or unreadable: found out when it is joined
        }
        ahead.piece = HashPool().Start(std::move(reader));
        HashPool().Finish(*ahead.piece, ahead.identity->length);
    }
}

engine::ChecksumVerdict CArchiveEngine::JudgeChecksumFile() const {
    return engine::ChecksumVerdict::Judge(engine::ChecksumFile::PathFor(m_strOpenedPath), m_pieces,
                                          m_strStoredName);
}

EngineResult CArchiveEngine::ProvePieceBeforeJoin(const std::string& path, char* buffer,
                                                  std::size_t chunk, std::uint64_t length) {
    platform::Sha256 hash;
    for (std::uint64_t left = length; left > 0;) {
        if (m_bStopRequested) {
            return EngineResult::Stopped;
        }
        const std::size_t n = m_fileIn.Read(buffer, std::min<std::uint64_t>(chunk, left));
        if (n == 0) {
            throw platform::FileError(path, "Ended after " + Bytes(length - left) + " of its " +
                                                Bytes(length) +
                                                "; the piece changed while it was read");
        }
        hash.Add(buffer, n);
        left -= n;
    }
    if (hash.HexDigest() != m_expectedDigests[m_nPieceIndex]) {
        m_strFailureReason = engine::kPieceDoesNotMatch;
        m_pieceTrouble = PieceTrouble::DoesNotMatch;
        return EngineResult::PieceDamaged;
    }
    m_fileIn.SeekToBegin();
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::JoinFromRemovableVolumes() {
    m_sighting = PieceSighting();
    const std::uint32_t index = m_nPieceIndex;
    for (const std::string& folder : FoldersWithPieceOnRemovableVolumes()) {
        if (!m_bVerifying) {
            // Nothing tells this archive's piece from another's of the same
            // name and length: the user decides.
            m_sighting.kind = PieceSighting::Kind::NotTaken;
            m_sighting.folder = folder;
            break;
        }
        m_strNextPieceDir = folder;
        m_bProveBeforeJoin = true;
        const std::uint64_t joinedBefore = m_nBytesJoined;
        const EngineResult result = UnpackNextPiece();
        m_strNextPieceDir.clear(); // a copy passed over is not tried again
        if (result == EngineResult::NextPiece || result == EngineResult::Finished ||
            result == EngineResult::JoinedFileDamaged) {
            m_sighting.kind = PieceSighting::Kind::Taken;
            m_sighting.folder = folder;
            return result;
        }
        const bool passedOver =
            (result == EngineResult::PieceDamaged || result == EngineResult::OpenFailed) &&
            m_nPieceIndex == index && m_nBytesJoined == joinedBefore;
        if (!passedOver) {
            return result; // stopped, no memory, or bytes that cannot be taken back
        }
        m_sighting.passedOver.push_back({m_strFailurePath, m_strFailureReason});
    }
    m_strFailurePath = UnpackPiecePath(m_strArchiveDir, index);
    m_strFailureReason.clear();
    m_bPieceMissing = 1;
    m_pieceTrouble = m_sighting.kind == PieceSighting::Kind::NotTaken ? PieceTrouble::SeenNotTaken
                                                                      : PieceTrouble::Missing;
    return EngineResult::OpenFailed;
}

PieceSighting CArchiveEngine::SightPieceOnRemovableVolumes() const {
    PieceSighting sighting;
    sighting.folder = FindPieceOnRemovableVolumes();
    if (!sighting.folder.empty()) {
        sighting.kind = PieceSighting::Kind::NotTaken;
    }
    return sighting;
}

std::string CArchiveEngine::FindPieceOnRemovableVolumes() const {
    const std::vector<std::string> folders = FoldersWithPieceOnRemovableVolumes();
    return folders.empty() ? std::string() : folders.front();
}

std::vector<std::string> CArchiveEngine::FoldersWithPieceOnRemovableVolumes() const {
    std::vector<std::string> found;
    if (m_nPieceIndex >= m_nPieceCount) {
        return found;
    }
    const std::string& name = m_pieces[m_nPieceIndex];
    // Where the previous piece lay below its volume: photos/ on /media/u/DISK1.
    std::string below;
    if (const auto volume = platform::MountedVolumes::Holding(m_strLastPieceDir)) {
        // A drive root ends with its separator as "/" does: nothing more to skip.
        const std::string& mount = volume->mountPoint;
        const std::size_t after = mount.size() + (platform::IsSeparator(mount.back()) ? 0 : 1);
        if (m_strLastPieceDir.size() > after && mount != "/") {
            below = m_strLastPieceDir.substr(after);
        }
    }
    // The mount table only: a volume that does not answer statfs delays nothing here.
    for (const platform::Volume& volume : platform::MountedVolumes::Mounted()) {
        if (!volume.removable) {
            continue;
        }
        std::vector<std::string> places;
        if (!below.empty()) {
            places.push_back(platform::JoinPath(volume.mountPoint, below));
        }
        places.push_back(volume.mountPoint);
        for (const std::string& place : places) {
            if (place != m_strArchiveDir &&
                platform::KindOfEntry(platform::JoinPath(place, name)) ==
                    platform::EntryKind::RegularFile &&
                !OutputTakesPieceName(place) &&
                std::find(found.begin(), found.end(), place) == found.end()) {
                found.push_back(place);
                break; // one copy a volume: the one beside the previous piece's place first
            }
        }
    }
    return found;
}

void CArchiveEngine::AbandonRun() {
    if (m_joinedAhead.hashing) {
        m_hashPool->Abandon(*m_joinedAhead.hashing);
        m_joinedAhead = JoinedAhead();
    }
    for (platform::File* file : {&m_fileIn, &m_fileOut, &m_fileDescription}) {
        try {
            file->Close(); // a file being written under a temporary name is removed
        } catch (const platform::FileError&) {
            // Closing after a failure adds nothing to what the user is told.
        }
    }
    m_archiveLock.Release();
}
