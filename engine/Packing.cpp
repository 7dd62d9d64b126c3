// Packing: one source file into piece files of at most m_nPieceSize bytes.
#include "engine/ArchiveEngine.h"

#include "engine/Arithmetic.h"
#include "engine/ChecksumFile.h"
#include "engine/HashingCopy.h"
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

using engine::DivideRoundingUp;

std::uint64_t CArchiveEngine::CurrentPieceCapacity() const {
    if (m_nPieceCount == 0 && m_bIncludeDescription) {
        return m_nPieceSize - m_nDescriptionReserve; // BeginPack made sure this is above 0
    }
    return m_nPieceSize;
}

// Pieces are named by the same rule the reader uses, so every archive written
// can be read back: photos.vsk and photos both give photos.001, photos.002, ...
std::string CArchiveEngine::PackPieceName(std::uint32_t k) const {
    return engine::PieceBase(m_strDescriptionName) + engine::FormatPieceNumber(k);
}

namespace {

// "dir/" for a path in dir, "" for a bare name: pieces are named as the
// description is, relative or not.
std::string FolderPrefixOf(const std::string& path) {
    auto sep = platform::LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// What goes before a name in folder, as JoinPath puts it: a separator after
// the folder unless it ends in one (or, on Windows, in a drive's colon).
std::string AsFolderPrefix(const std::string& folder) {
    return platform::IsSeparator(folder.back()) ? folder : platform::JoinPath(folder, "");
}

// MightBeSameFile for a name already looked up: where nothing has the name,
// only a name that differs from other's in case alone (one file on a disk
// that ignores case) is looked at further.
bool MightBeSameFileAs(const std::string& path, bool missing, const std::string& other) {
    if (missing &&
        !platform::SameNameIgnoringCase(platform::FileNameOf(path), platform::FileNameOf(other))) {
        return false;
    }
    return platform::MightBeSameFile(path, other);
}

} // namespace

std::string CArchiveEngine::PackPiecePath(std::uint32_t k) const {
    return m_strPackPrefix + PackPieceName(k);
}

std::string CArchiveEngine::CurrentPackDir() const {
    // The folder that holds a name put after the prefix: "." for none, a root
    // ("/", "A:\") with its separator, a drive's current folder as "A:".
    return platform::FolderOf(m_strPackPrefix + "x");
}

EngineResult CArchiveEngine::BeginPack(std::string sourcePath, std::string sourceName,
                                       std::string descriptionPath, std::string descriptionName,
                                       std::uint32_t pieceSize) {
    ResetForPack(std::move(sourcePath), std::move(sourceName), std::move(descriptionPath),
                 std::move(descriptionName), pieceSize);

    // Held alone from the first look at the archive to its description's
    // rename, and let go at once when the run is refused here.
    const EngineResult locked = TakeArchiveLock(m_strDescriptionPath, true);
    if (locked != EngineResult::Ok) {
        return locked;
    }
    ReleaseUnlessBegun release{m_archiveLock};

    if (!OpenPackSource()) {
        m_strFailurePath = m_strSourcePath;
        m_strFailureReason = m_fileIn.FailureReason();
        return EngineResult::OpenFailed;
    }
    if (m_bSourceStreamed != 0) {
        m_bIncludeDescription = 0; // its size depends on the count, known at the end
    }
    EngineResult refusal = PlanPieces();
    if (refusal == EngineResult::Ok) {
        refusal = CheckPackNames();
    }
    if (refusal != EngineResult::Ok) {
        m_fileIn.Close();
        return refusal;
    }

    m_nPieceCount = 0;
    m_nBytesRead = 0;
    m_copyCounter.Restart(m_nSourceLength, m_nPlannedPieces);
    if (m_bSourceStreamed != 0 && m_fileIn.AtEnd()) { // waits for the first byte
        m_fileIn.Close();
        m_takenPieces.clear();
        m_freePieces.clear();
        return EngineResult::EmptySource;
    }
    release.begun = true;
    return EngineResult::Ok;
}

void CArchiveEngine::ResetForPack(std::string sourcePath, std::string sourceName,
                                  std::string descriptionPath, std::string descriptionName,
                                  std::uint32_t pieceSize) {
    m_nMode = EngineMode::Pack;
    m_strSourcePath = std::move(sourcePath);
    m_strSourceName = std::move(sourceName);
    m_strDescriptionPath = std::move(descriptionPath);
    m_strDescriptionName = std::move(descriptionName);
    m_nPieceCount = 0;
    m_pieces.clear();
    m_written.clear();
    m_pieceDigests.clear();
    m_pieceSums.clear();
    DropPieceHash();
    m_hashedPieces.clear();
    m_wholeHash = platform::Sha256();
    m_bStopRequested = 0;
    m_strPackPrefix = FolderPrefixOf(m_strDescriptionPath);
    m_strNextPackDir.clear();
    m_strayPieces.clear();
    m_removedEarlier.clear();
    m_nPlannedPieces = 0;
    m_strOpenedPath = m_strSourcePath;
    m_nPieceSize = pieceSize;
    m_removedLeftovers.clear();
    m_leftoverFolders.clear();
    m_descriptionIdentity.reset(); // no description was read for this archive
}

EngineResult CArchiveEngine::PlanPieces() {
    const bool streamed = m_bSourceStreamed != 0;
    // A stream's length is known at its end: till then, more than any piece holds.
    m_nSourceLength = streamed ? UINT64_MAX : m_fileIn.GetLength();
    if (m_nSourceLength == 0) {
        return EngineResult::EmptySource;
    }
    std::uint64_t pieces =
        streamed ? StreamedNamesToCheck() : DivideRoundingUp(m_nSourceLength, m_nPieceSize);
    m_nStepsPerPiece = pieces > 100 ? 0 : static_cast<std::int32_t>(100 / pieces);
    m_strStoredName = m_strSourceName;

    if (m_nFormat == DescriptionFormat::Text) {
        EstimateTextReserve();
    } else {
        m_nDescriptionReserve = static_cast<std::uint32_t>(m_strStoredName.size()) + 11;
    }
    std::uint64_t rounded =
        DivideRoundingUp(m_nDescriptionReserve, m_nClusterSize) * m_nClusterSize;
    m_nDescriptionReserve =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, UINT32_MAX));

    if (m_bIncludeDescription) {
        if (m_nPieceSize <= m_nDescriptionReserve) {
            return EngineResult::PieceTooSmall;
        }
        std::uint64_t first = m_nPieceSize - m_nDescriptionReserve;
        pieces = m_nSourceLength <= first
                     ? 1
                     : 1 + DivideRoundingUp(m_nSourceLength - first, m_nPieceSize);
    }
    if (m_bWriteChecksums && m_bIncludeDescription) {
        EngineResult fits = ReserveChecksumFile(pieces);
        if (fits != EngineResult::Ok) {
            return fits;
        }
    }
    if (pieces > kMaxPieces) {
        return EngineResult::TooManyPieces;
    }
    // A text description is read back line by line: a name with a line break
    // or a zero byte in it, or longer than a line, would come back as another name.
    if (m_nFormat == DescriptionFormat::Text &&
        (m_strStoredName.size() > kMaxTextLine ||
         m_strStoredName.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)) {
        return EngineResult::NameNotInText;
    }
    m_nPlannedPieces = static_cast<std::uint32_t>(pieces);
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::CheckPackNames() {
    const std::uint32_t pieces = m_nPlannedPieces;
    EngineResult refusal = platform::MightBeSameFile(m_strDescriptionPath, m_strSourcePath)
                               ? EngineResult::OverwritesSource
                               : CheckKind(m_strDescriptionPath);
    const std::string checksums = engine::ChecksumFile::PathFor(m_strDescriptionPath);
    if (refusal == EngineResult::Ok) {
        refusal = CheckKind(checksums);
    }
    if (refusal == EngineResult::Ok && m_bWriteChecksums &&
        platform::FileNameOf(checksums).size() > kMaxFileName) {
        // Found out now, not after the last piece.
        m_strFailurePath = checksums;
        m_strFailureReason = std::strerror(ENAMETOOLONG);
        refusal = EngineResult::CreateFailed;
    }
    m_takenPieces.clear();
    m_freePieces.assign(pieces, false);
    m_strTakenPrefix = m_strPackPrefix;
    const PieceNumbersListed listed = ListPieceNumbers();
    for (std::uint32_t k = 1; k <= pieces && refusal == EngineResult::Ok; ++k) {
        std::string piece = PackPiecePath(k);
        // A name the folder does not hold is free without a look-up of its
        // own, as most are; one it may hold is looked up once.
        const bool missing =
            (listed.complete && listed.numbers.count(engine::FormatPieceNumber(k)) == 0) ||
            platform::KindOfEntry(piece) == platform::EntryKind::Missing;
        m_freePieces[k - 1] = missing;
        if (!missing) {
            m_takenPieces.push_back(piece);
        }
        if (MightBeSameFileAs(piece, missing, m_strSourcePath)) {
            refusal = EngineResult::OverwritesSource;
        } else if (piece == m_strDescriptionPath ||
                   MightBeSameFileAs(piece, missing, m_strDescriptionPath)) {
            refusal = EngineResult::DescriptionIsPiece; // writing it would destroy that piece
        } else if (!missing) {
            refusal = CheckKind(piece);
        }
    }
    if (refusal != EngineResult::Ok) {
        m_takenPieces.clear();
        m_freePieces.clear();
    }
    return refusal;
}

// The folder is read once, for the numbers of the names in it that begin
// with the pieces' base, in any case (a disk that ignores case finds those
// under the pieces' names too).
CArchiveEngine::PieceNumbersListed CArchiveEngine::ListPieceNumbers() const {
    PieceNumbersListed listed;
    const std::string base = engine::PieceBase(m_strDescriptionName);
    for (const std::string& name : platform::NamesInFolder(CurrentPackDir(), &listed.complete)) {
        if (name.size() > base.size() &&
            platform::SameNameIgnoringCase(name.substr(0, base.size()), base)) {
            listed.numbers.insert(name.substr(base.size()));
        }
    }
    return listed;
}

EngineResult CArchiveEngine::CheckKind(const std::string& path) {
    std::string what;
    if (platform::KindOfEntry(path, &what) == platform::EntryKind::Other) {
        m_strFailurePath = path;
        m_strFailureReason = "Not a regular file (" + what + "); only a file or a link is replaced";
        return EngineResult::NotAFile;
    }
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::CheckTarget(const std::string& path) {
    EngineResult kind = CheckKind(path);
    if (kind != EngineResult::Ok) {
        return kind;
    }
    if (!m_bReplaceExisting && platform::KindOfEntry(path) != platform::EntryKind::Missing) {
        m_strFailurePath = path;
        m_strFailureReason = "File exists";
        return EngineResult::ReplacesFile;
    }
    return EngineResult::Ok;
}

CArchiveEngine::NameList CArchiveEngine::ExistingTargets() const {
    NameList existing;
    for (const std::string& path :
         {m_strDescriptionPath, engine::ChecksumFile::PathFor(m_strDescriptionPath)}) {
        if (platform::KindOfEntry(path) != platform::EntryKind::Missing) {
            existing.push_back(path);
        }
    }
    // The pieces' names were looked up by BeginPack moments ago.
    if (m_strTakenPrefix == m_strPackPrefix && m_freePieces.size() == m_nPlannedPieces) {
        existing.insert(existing.end(), m_takenPieces.begin(), m_takenPieces.end());
        return existing;
    }
    for (std::uint32_t k = 1; k <= m_nPlannedPieces; ++k) {
        std::string piece = PackPiecePath(k);
        if (platform::KindOfEntry(piece) != platform::EntryKind::Missing) {
            existing.push_back(piece);
        }
    }
    return existing;
}

EngineResult CArchiveEngine::CheckTargetUnlessAgreed(const std::string& path) {
    // The file the user already agreed to replace is not asked about again.
    return path == m_strAgreedReplace ? CheckKind(path) : CheckTarget(path);
}

EngineResult CArchiveEngine::ClearOldArchive() {
    // Whatever is in the way is asked about before any of the old archive goes:
    // the description (unless its replacing was agreed), its checksum file and
    // the first piece.
    for (const std::string& path :
         {m_strDescriptionPath, engine::ChecksumFile::PathFor(m_strDescriptionPath),
          PackPiecePath(1)}) {
        const EngineResult target = CheckTargetUnlessAgreed(path);
        if (target != EngineResult::Ok) {
            return target;
        }
    }
    // A description on disk always belongs to complete pieces: the old one goes
    // before the first new piece is written, and with it its pieces beyond the
    // new count, which no description would record any more.
    if (platform::KindOfEntry(m_strDescriptionPath) != platform::EntryKind::Missing) {
        const std::uint32_t oldCount = RecordedPieceCount(m_strDescriptionPath);
        if (!platform::RemoveFile(m_strDescriptionPath, &m_strFailureReason)) {
            m_strFailurePath = m_strDescriptionPath;
            return EngineResult::CreateFailed;
        }
        for (std::uint32_t k = m_nPlannedPieces + 1; k <= oldCount; ++k) {
            const std::string piece = PackPiecePath(k);
            const auto kind = platform::KindOfEntry(piece);
            if (kind == platform::EntryKind::RegularFile ||
                kind == platform::EntryKind::SymbolicLink) {
                platform::RemoveFile(piece);
            }
        }
    }
    // An old checksum file never judges new pieces, whether this run writes one or not.
    const std::string checksums = engine::ChecksumFile::PathFor(m_strDescriptionPath);
    if (platform::KindOfEntry(checksums) != platform::EntryKind::Missing) {
        EngineResult replaced = CheckTarget(checksums);
        if (replaced != EngineResult::Ok) {
            return replaced;
        }
        platform::RemoveFile(checksums);
    }
    // Whatever else carries a piece name beyond the new count is not ours to remove.
    m_strayPieces.clear();
    const std::string folder = platform::FolderOf(PackPiecePath(1));
    const std::string base = engine::PieceBase(m_strDescriptionName);
    for (const std::string& name : platform::NamesInFolder(folder)) {
        if (name.size() < base.size() + 3 || name.compare(0, base.size(), base) != 0 ||
            name.find_first_not_of("0123456789", base.size()) != std::string::npos) {
            continue;
        }
        const std::string digits = name.substr(base.size());
        const unsigned long long number = digits.size() > 18 ? ULLONG_MAX : std::stoull(digits);
        if (number > m_nPlannedPieces) {
            m_strayPieces.push_back(name);
        }
    }
    std::sort(m_strayPieces.begin(), m_strayPieces.end());
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::PackNextPiece() {
    if (!m_strNextPackDir.empty()) {
        // Another disk, mounted at a folder of its own.
        m_strPackPrefix = AsFolderPrefix(m_strNextPackDir);
        m_strNextPackDir.clear();
    }
    const std::uint32_t number = m_nPieceCount + 1;
    const std::string path = PackPiecePath(number);
    NextPiece next{path, false, false, 0, 0, {}};
    const EngineResult checked = CheckNextPiece(next);
    if (checked != EngineResult::Ok) {
        return checked;
    }
    next.capacity = CurrentPieceCapacity();
    // A name just found free has no earlier piece to make room by removing.
    if (!next.missing &&
        !MakeRoomByRemoving(path, std::min(next.capacity, m_nSourceLength - m_nBytesRead))) {
        m_strFailurePath = path;
        return EngineResult::CreateFailed;
    }
    next.start = m_nBytesRead;
    next.wholeHashAtStart = m_wholeHash;
    EngineResult result = WritePiece(next);
    if (result == EngineResult::Ok) {
        result = CommitPiece(next);
    }
    if (result != EngineResult::Ok) {
        return result;
    }
    WrittenPiece piece;
    if (DescribeWrittenPiece(path, piece)) {
        m_written.push_back(piece);
    }
    m_pieces.push_back(PackPieceName(number));
    ++m_nPieceCount;
    if (m_hashingPiece) {
        m_hashedPieces.push_back(std::move(m_hashingPiece));
        m_hashingPiece.reset();
        // A disk asked for piece by piece may go once its piece is written:
        // nothing of it is still open then.
        if (m_bPromptEachPiece == 1 || m_nBytesRead == m_nSourceLength) {
            TakePieceDigests();
        }
    } else if (m_bWriteChecksums) {
        m_pieceDigests.push_back(m_pieceHash.HexDigest());
    }
    if (m_nBytesRead == m_nSourceLength) {
        m_fileIn.Close();
        return EngineResult::Finished;
    }
    if (m_nPieceCount >= kMaxPieces) {
        return EngineResult::TooManyPieces; // a stream with more: the pieces stay
    }
    return EngineResult::NextPiece;
}

// Checked for every piece, as a folder may have changed since the start.
EngineResult CArchiveEngine::CheckNextPiece(NextPiece& next) {
    // A free name, as most are, is looked up once; clearing an old archive
    // removes nothing of that name (it is neither the description nor beyond
    // the new count).
    // Without replacing, a name BeginPack found free in this folder is not
    // looked up again: the rename refuses whatever took it since, and that is
    // asked about then as it would have been now.
    const std::uint32_t coming = m_nPieceCount + 1;
    next.knownFree = m_bReplaceExisting == 0 && m_bPromptEachPiece != 1 &&
                     m_strPackPrefix == m_strTakenPrefix && coming <= m_freePieces.size() &&
                     m_freePieces[coming - 1];
    next.missing =
        next.knownFree || platform::KindOfEntry(next.path) == platform::EntryKind::Missing;
    if (MightBeSameFileAs(next.path, next.missing, m_strSourcePath)) {
        return EngineResult::OverwritesSource;
    }
    if (MightBeSameFileAs(next.path, next.missing, m_strDescriptionPath)) {
        return EngineResult::DescriptionIsPiece;
    }
    // An earlier archive is asked about, and its room looked at, before any
    // of it goes.
    for (const std::string& target :
         {m_nPieceCount == 0 ? m_strDescriptionPath : std::string(),
          m_nPieceCount == 0 ? engine::ChecksumFile::PathFor(m_strDescriptionPath) : std::string(),
          next.missing ? std::string() : next.path}) {
        const EngineResult checked =
            target.empty() ? EngineResult::Ok : CheckTargetUnlessAgreed(target);
        if (checked != EngineResult::Ok) {
            return checked;
        }
    }
    EngineResult room = CheckRoom(next.path);
    if (room != EngineResult::Ok) {
        return room;
    }
    if (m_nPieceCount == 0) {
        return ClearOldArchive();
    }
    return EngineResult::Ok;
}

// Creates the piece's temporary and fills it from the source.
EngineResult CArchiveEngine::WritePiece(const NextPiece& next) {
    const std::string& path = next.path;
    std::size_t chunk = std::min<std::uint64_t>(next.capacity, m_nBufferLimit);
    auto buffer = platform::TryAllocate(std::min(m_nPieceSize, m_nBufferLimit) + std::size_t{1});
    if (!buffer) {
        return EngineResult::NoMemory;
    }
    RemoveLeftoversIn(platform::FolderOf(path));
    // The piece's temporary exists before its first byte is read, so the
    // kernel can copy into it; a piece that is never completed is removed.
    m_bDiskRemoved = 0;
    const bool eachDisk = m_bPromptEachPiece == 1;
    if (!m_fileOut.Create(path, next.missing)) {
        // No folder entry or inode left, or the disk is gone: the piece is
        // asked for on another disk as when it fills.
        const bool full = m_fileOut.FailureWasDiskFull();
        m_strFailurePath = path;
        m_strFailureReason = m_fileOut.FailureReason();
        if (eachDisk && (full || m_fileOut.FailureWasDiskGone())) {
            return PieceToAnotherDisk(m_nBytesRead, m_wholeHash, next.capacity, !full);
        }
        return EngineResult::CreateFailed;
    }
    // Bytes go from the source to the piece inside the kernel where it can;
    // between file systems (the usual case with removable disks), or once it
    // gives nothing, through the buffer for the rest of the piece.
    try {
        EngineResult copied = CopyPiece(buffer.get(), chunk, next.capacity);
        if (copied != EngineResult::Ok) {
            return copied;
        }
    } catch (const platform::FileError& error) {
        if (!eachDisk || error.Path() != path || !(error.IsDiskFull() || error.IsDiskGone())) {
            throw;
        }
        // The disk filled up or went away: this piece goes whole onto another one.
        m_strFailurePath = path;
        m_strFailureReason = error.Reason();
        return PieceToAnotherDisk(next.start, next.wholeHashAtStart, next.capacity,
                                  !error.IsDiskFull());
    }
    buffer.reset();
    if (m_bSourceStreamed) {
        NoteEndOfStream();
    } else if (m_nBytesRead == m_nSourceLength) {
        // All the bytes it had are packed; a source that has more now changed
        // meanwhile, and an archive of it would hold neither version.
        char extra;
        if (m_fileIn.GetLength() != m_nSourceLength || m_fileIn.Read(&extra, 1) != 0) {
            DropPieceHash();
            m_fileOut.Close();
            return EngineResult::SourceChanged;
        }
    }
    return EngineResult::Ok;
}

// Gives the written piece its name.
EngineResult CArchiveEngine::CommitPiece(const NextPiece& next) {
    const std::string& path = next.path;
    const bool eachDisk = m_bPromptEachPiece == 1;
    // On its way to the device while the next piece is written, as split's
    // pieces are, rather than all at the end.
    m_fileOut.StartWriteBack();
    // A folder removed or a volume unmounted while the piece was written
    // shows at the rename: its temporary is not where it was any more.
    bool committed = false;
    try {
        committed = m_fileOut.Commit(m_bReplaceExisting != 0, false);
    } catch (const platform::FileError& error) {
        DropPieceHash();
        if (!eachDisk || !(error.IsDiskFull() || error.IsDiskGone())) {
            throw;
        }
        m_strFailurePath = path;
        m_strFailureReason = error.Reason();
        return PieceToAnotherDisk(next.start, next.wholeHashAtStart, next.capacity,
                                  !error.IsDiskFull());
    }
    if (committed) {
        return EngineResult::Ok;
    }
    DropPieceHash();
    if (next.knownFree && !m_bSourceStreamed &&
        platform::KindOfEntry(path) != platform::EntryKind::Missing) {
        // Taken since BeginPack: the piece is written again once the user
        // agreed, as when the name was taken before its first byte was read.
        m_freePieces[m_nPieceCount] = false;
        try {
            m_fileOut.Close();
        } catch (const platform::FileError&) {
        }
        m_fileIn.SeekTo(next.start);
        m_nBytesRead = next.start;
        m_copyCounter.Set(next.start);
        m_wholeHash = next.wholeHashAtStart;
        const EngineResult taken = CheckTarget(path);
        if (taken != EngineResult::Ok) {
            return taken;
        }
        m_strFailurePath = path;
        m_strFailureReason = m_fileOut.FailureReason();
        return EngineResult::CreateFailed;
    }
    m_strFailurePath = path;
    m_strFailureReason = m_fileOut.FailureReason();
    const bool full = m_fileOut.FailureWasDiskFull();
    if (eachDisk && (full || m_fileOut.FailureWasDiskGone())) {
        return PieceToAnotherDisk(next.start, next.wholeHashAtStart, next.capacity, !full);
    }
    return EngineResult::CreateFailed;
}

EngineResult CArchiveEngine::PieceToAnotherDisk(std::uint64_t pieceStart,
                                                const platform::Sha256& hashAtStart,
                                                std::uint64_t capacity, bool gone) {
    DropPieceHash();
    try {
        m_fileOut.Close(); // what was written of the piece is removed
    } catch (const platform::FileError&) {
        // A disk that is gone cannot report more than it did.
    }
    if (m_bSourceStreamed && m_nBytesRead != pieceStart) {
        return EngineResult::CreateFailed; // a stream's bytes cannot be read again
    }
    if (!m_bSourceStreamed) {
        m_fileIn.SeekTo(pieceStart);
    }
    m_nBytesRead = pieceStart;
    m_copyCounter.Set(pieceStart);
    m_wholeHash = hashAtStart;
    m_nNeededBytes = std::min<std::uint64_t>(capacity, m_nSourceLength - pieceStart);
    m_nFreeBytes = 0;
    m_bDiskRemoved = gone ? 1 : 0;
    return EngineResult::DiskFull;
}

bool CArchiveEngine::DescribeWrittenPiece(const std::string& path, WrittenPiece& piece) {
    const auto identity = platform::IdentityOf(path);
    if (!identity) {
        return false;
    }
    piece = {path,
             identity->disk,
             identity->index,
             identity->length,
             identity->changedSeconds,
             identity->changedNanoseconds};
    return true;
}

EngineResult CArchiveEngine::ReserveChecksumFile(std::uint64_t& pieces) {
    // Its size depends on the piece count, which depends on the room kept:
    // grow the room until the count no longer changes.
    const std::uint64_t cluster = m_nClusterSize;
    const std::uint64_t description = m_nDescriptionReserve;
    std::uint64_t reserve = description;
    for (int round = 0; round < 64; ++round) {
        if (reserve >= m_nPieceSize) {
            return EngineResult::ChecksumsDoNotFit;
        }
        const std::uint64_t first = m_nPieceSize - reserve;
        pieces = m_nSourceLength <= first
                     ? 1
                     : 1 + DivideRoundingUp(m_nSourceLength - first, m_nPieceSize);
        if (pieces > kMaxPieces) {
            return EngineResult::TooManyPieces;
        }
        std::uint64_t bytes =
            m_bWholeFileChecksum ? engine::ChecksumFile::LineLength(m_strStoredName) : 0;
        for (std::uint32_t k = 1; k <= pieces; ++k) {
            bytes += engine::ChecksumFile::LineLength(PackPieceName(k));
        }
        // A text description takes one byte more for each digit the count gains.
        const std::uint64_t text =
            m_nFormat == DescriptionFormat::Text
                ? DivideRoundingUp(TextDescriptionLength(m_strSourceName, pieces), cluster) *
                      cluster
                : 0;
        const std::uint64_t grown =
            std::max(description, text) + DivideRoundingUp(bytes, cluster) * cluster;
        if (grown == reserve) {
            break;
        }
        reserve = grown;
    }
    if (reserve >= m_nPieceSize || reserve > UINT32_MAX) {
        return EngineResult::ChecksumsDoNotFit;
    }
    m_nDescriptionReserve = static_cast<std::uint32_t>(reserve);
    return EngineResult::Ok;
}

// Fills the piece's temporary from the source, up to its capacity or the end
// of the source.
EngineResult CArchiveEngine::CopyPiece(char* buffer, std::size_t chunk, std::uint64_t capacity) {
    m_pieceHash = platform::Sha256();
    m_copyCounter.BeginPiece(m_nPieceCount, m_nBytesRead,
                             std::min(capacity, m_nSourceLength - m_nBytesRead));
    if (PiecesHashedByThePool()) {
        // Hashed from the piece itself, right behind the writer: the
        // checksum is of the bytes the piece holds, whatever the source does.
        if (HashPool().Threads() == 0) {
            m_fileOut.Close();
            return EngineResult::NoMemory;
        }
        auto reader = std::make_unique<platform::File>();
        if (!reader->OpenWritten(m_fileOut)) {
            m_strFailurePath = m_fileOut.GetPath();
            m_strFailureReason = reader->FailureReason();
            m_fileOut.Close();
            return EngineResult::CreateFailed;
        }
        m_hashingPiece = HashPool().Start(std::move(reader), m_bTakePar2Sums);
        try {
            const EngineResult copied = CopyPieceBytes(buffer, chunk, capacity);
            if (copied != EngineResult::Ok) {
                DropPieceHash();
            }
            return copied;
        } catch (...) {
            DropPieceHash();
            throw;
        }
    }
    if (m_bWriteChecksums) {
        // Checksums need the bytes in the program: through the buffer, hashed
        // on threads of their own while the next part is copied.
        const std::uint64_t count = std::min(capacity, m_nSourceLength - m_nBytesRead);
        const auto copied =
            HashingThreads().Copy(m_fileIn, m_fileOut, buffer, chunk, count, m_bStopRequested,
                                  m_pieceHash, m_wholeHash, &m_copyCounter);
        m_nBytesRead += copied.copied;
        if (m_bSourceStreamed && !copied.stopped && copied.copied > 0 && copied.copied < count) {
            m_nSourceLength = m_nBytesRead; // the stream ended: this piece is its last
            return EngineResult::Ok;
        }
        if (copied.stopped || copied.copied < count) {
            m_fileOut.Close(); // the piece in progress is removed: it is not complete
            return copied.stopped ? EngineResult::Stopped : EngineResult::UnexpectedEnd;
        }
        return EngineResult::Ok;
    }
    return CopyPieceBytes(buffer, chunk, capacity);
}

// The piece's bytes from the source, inside the kernel where it can; the
// pool's piece, if any, is told of each part written and of the end.
EngineResult CArchiveEngine::CopyPieceBytes(char* buffer, std::size_t chunk,
                                            std::uint64_t capacity) {
    bool kernelCopy = true;
    std::uint64_t written = 0;
    for (;;) {
        if (m_bStopRequested) {
            m_fileOut.Close(); // the piece in progress is removed: it is not complete
            return EngineResult::Stopped;
        }
        // Never more than the length the source had when packing began.
        chunk = static_cast<std::size_t>(
            std::min<std::uint64_t>({chunk, capacity - written, m_nSourceLength - m_nBytesRead}));
        std::size_t n = kernelCopy ? m_fileOut.CopyFrom(m_fileIn, chunk) : 0;
        if (n == 0) {
            kernelCopy = false;
            n = m_fileIn.Read(buffer, chunk);
            if (n > 0) {
                m_fileOut.Write(buffer, n);
            }
        }
        m_nBytesRead += n;
        m_copyCounter.Set(m_nBytesRead);
        if (n == 0 && m_bSourceStreamed && written > 0) {
            m_nSourceLength = m_nBytesRead; // the stream ended: this piece is its last
            break;
        }
        if (n == 0) {
            m_fileOut.Close(); // the piece in progress is removed: it is not complete
            return EngineResult::UnexpectedEnd;
        }
        written += n;
        if (written >= capacity || m_nBytesRead == m_nSourceLength) {
            break;
        }
        if (m_hashingPiece) {
            HashPool().Advance(*m_hashingPiece, written);
        }
    }
    if (m_hashingPiece) {
        HashPool().Finish(*m_hashingPiece, written);
    }
    return EngineResult::Ok;
}

bool CArchiveEngine::PiecesHashedByThePool() const {
    // The whole-file hash needs every byte in order: then both go through the buffer.
    return m_bWriteChecksums && !m_bWholeFileChecksum;
}

void CArchiveEngine::DropPieceHash() {
    if (m_hashingPiece) {
        m_hashPool->Abandon(*m_hashingPiece);
        m_hashingPiece.reset();
    }
}

void CArchiveEngine::EndPieceHashing() {
    DropPieceHash();
    m_hashedPieces.clear();
    // A piece still held (hashed ahead of a join) keeps the pool.
    const bool held = m_joinedAhead.hashing ||
                      std::any_of(m_hashedAhead.begin(), m_hashedAhead.end(),
                                  [](const HashedAhead& ahead) { return ahead.piece != nullptr; });
    if (!held) {
        m_hashPool.reset();
    }
    m_hashingCopy.reset();
}

void CArchiveEngine::TakePieceDigests() {
    for (const auto& piece : m_hashedPieces) {
        m_pieceDigests.push_back(m_hashPool->Digest(*piece));
        m_pieceSums.push_back(engine::PieceHashPool::Sums(*piece));
    }
    m_hashedPieces.clear();
}

EngineResult CArchiveEngine::CheckRoom(const std::string& path) {
    const bool ignore = m_bIgnoreFreeSpace != 0;
    m_bIgnoreFreeSpace = 0; // taken once
    const bool eachDisk = m_bPromptEachPiece == 1;
    // A stream's archive has no size to look for before its end.
    if (!m_bCheckFreeSpace || ignore || (!eachDisk && (m_nPieceCount > 0 || m_bSourceStreamed))) {
        return EngineResult::Ok;
    }
    const auto space = platform::MountedVolumes::SpaceAt(CurrentPackDir());
    if (!space) {
        return EngineResult::Ok; // no size reported: go on as ever
    }
    // With a disk for each piece, the piece; in one folder, the whole archive.
    // Each file takes whole blocks of the file system.
    const std::uint64_t block = std::max<std::uint64_t>(space->blockSize, 1);
    const auto blocks = [block](std::uint64_t bytes) {
        return DivideRoundingUp(bytes, block) * block;
    };
    std::uint64_t needed = 0;
    std::uint64_t left = m_nSourceLength - m_nBytesRead;
    for (std::uint32_t k = m_nPieceCount + 1; left > 0; ++k) {
        const std::uint64_t capacity =
            k == 1 && m_bIncludeDescription ? m_nPieceSize - m_nDescriptionReserve : m_nPieceSize;
        const std::uint64_t piece = std::min(capacity, left);
        needed += blocks(piece);
        left -= piece;
        if (eachDisk) {
            break;
        }
    }
    std::uint64_t free = space->freeBytes;
    std::uint64_t files = 0;
    CountTargets(path, block, needed, free, files);
    // f_files 0: the file system keeps no count of files, which is not full.
    const bool filesCounted = space->totalFiles != 0;
    if (free >= needed && (!filesCounted || space->freeFiles >= files)) {
        return EngineResult::Ok;
    }
    m_nFreeBytes = free;
    m_nNeededBytes = needed;
    m_nFreeFiles = 0;
    m_nNeededFiles = 0;
    if (free >= needed) {
        m_nFreeFiles = space->freeFiles;
        m_nNeededFiles = files;
    }
    m_strFailurePath = CurrentPackDir();
    return EngineResult::NoRoom;
}

// What the run replaces is about to go (removed first where both copies do
// not fit), and each name that is new takes a folder entry and a file.
void CArchiveEngine::CountTargets(const std::string& path, std::uint64_t block,
                                  std::uint64_t& needed, std::uint64_t& free,
                                  std::uint64_t& files) const {
    const auto blocks = [block](std::uint64_t bytes) {
        return DivideRoundingUp(bytes, block) * block;
    };
    const auto count = [&](const std::string& target, bool replaced) {
        const auto identity = platform::IdentityOf(target);
        if (!identity) {
            ++files;
        } else if (replaced && identity->regular) {
            free += identity->allocatedBytes;
        }
    };
    const bool eachDisk = m_bPromptEachPiece == 1;
    if (eachDisk) {
        count(path, true);
    } else {
        // A name BeginPack found free in this folder is a new file, as most are.
        const bool known = m_strPackPrefix == m_strTakenPrefix;
        for (std::uint32_t k = m_nPieceCount + 1; k <= m_nPlannedPieces; ++k) {
            if (known && k <= m_freePieces.size() && m_freePieces[k - 1]) {
                ++files;
            } else {
                count(PackPiecePath(k), true);
            }
        }
    }
    if (!eachDisk || (m_nPieceCount == 0 && m_bIncludeDescription)) {
        // The description and the checksum file come to this disk too; an
        // earlier archive's go before the first piece.
        const bool replaced = m_nPieceCount == 0 && m_bReplaceExisting;
        count(m_strDescriptionPath, replaced);
        needed += blocks(DescriptionBytes());
        if (m_bWriteChecksums) {
            count(engine::ChecksumFile::PathFor(m_strDescriptionPath), replaced);
            needed += blocks(ChecksumFileBytes());
        }
    }
}

std::uint64_t CArchiveEngine::DescriptionBytes() const {
    const std::uint64_t name = m_strStoredName.size();
    if (m_nFormat != DescriptionFormat::Text) {
        return 10 + name; // the head, then the name
    }
    // TEXTVESK, Ver=1, MinVer=1, Files=N, the name and an empty line, each with CR LF.
    return 10 + 7 + 10 + 8 + std::to_string(m_nPlannedPieces).size() + name + 2 + 2;
}

std::uint64_t CArchiveEngine::ChecksumFileBytes() const {
    std::uint64_t bytes = engine::ChecksumFile::LineLength(m_strStoredName);
    for (std::uint32_t k = 1; k <= m_nPlannedPieces; ++k) {
        bytes += engine::ChecksumFile::LineLength(PackPieceName(k));
    }
    return bytes;
}

bool CArchiveEngine::MakeRoomByRemoving(const std::string& path, std::uint64_t bytes) {
    const auto replaced = platform::IdentityOf(path);
    if (!m_bReplaceExisting || !replaced || !replaced->regular) {
        return true;
    }
    const auto space = platform::MountedVolumes::SpaceAt(platform::FolderOf(path));
    if (!space) {
        return true; // no figures: the earlier file stays until the new one takes its name
    }
    const std::uint64_t block = std::max<std::uint64_t>(space->blockSize, 1);
    const std::uint64_t needed = DivideRoundingUp(bytes, block) * block;
    const bool bytesShort = space->freeBytes < needed;
    const bool fileShort = space->totalFiles != 0 && space->freeFiles == 0;
    // Only when it is short, and the removal gives what is missing: it is going anyway.
    if (!(bytesShort || fileShort) || space->freeBytes + replaced->allocatedBytes < needed) {
        return true;
    }
    if (!platform::RemoveFile(path, &m_strFailureReason)) {
        return false;
    }
    m_removedEarlier.push_back(path);
    return true;
}

void CArchiveEngine::RemoveWrittenPieces() {
    for (const WrittenPiece& written : m_written) {
        WrittenPiece now;
        if (DescribeWrittenPiece(written.path, now) && now == written) {
            platform::RemoveFile(written.path);
        }
    }
    m_written.clear();
}
