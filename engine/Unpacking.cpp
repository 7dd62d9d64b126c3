// Unpacking: the pieces of an archive, in order, into one new file.
#include "engine/ArchiveEngine.h"

#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/HashingCopy.h"
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

std::string Bytes(std::uint64_t n) {
    return engine::WithThousands(n) + (n == 1 ? " byte" : " bytes");
}

} // namespace

std::string CArchiveEngine::UnpackPiecePath(const std::string& dir, std::uint32_t index) const {
    // The separator is added in every case: a directory that ends in one gives
    // two in a row, which names the same file.
    return platform::JoinPath(dir, m_pieces[index]);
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
    struct ReleaseUnlessBegun {
        platform::ArchiveLock& lock;
        bool begun = false;
        ~ReleaseUnlessBegun() {
            if (!begun) {
                lock.Release();
            }
        }
    } release{m_archiveLock};
    m_strOutputPath = outputPath;

    if (!toStandardOutput) {
        bool overwrites = platform::MightBeSameFile(outputPath, m_strOpenedPath);
        for (std::uint32_t i = 0; i < m_nPieceCount && !overwrites; ++i) {
            overwrites = platform::IsSameFile(outputPath, UnpackPiecePath(archiveDir, i));
        }
        overwrites = overwrites || OutputTakesPieceName(archiveDir.empty() ? "/" : archiveDir) ||
                     std::any_of(m_searchDirs.begin(), m_searchDirs.end(),
                                 [&](const std::string& dir) { return OutputTakesPieceName(dir); });
        if (overwrites) {
            m_strOutputPath.clear();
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
            m_strOutputPath.clear();
            return target;
        }
        RemoveLeftoversIn(platform::FolderOf(outputPath));
        if (!m_fileOut.Create(outputPath)) {
            m_strFailurePath = outputPath;
            m_strFailureReason = m_fileOut.FailureReason();
            platform::ShowMessageBox("Error creating output file.\n" + m_strFailureReason, "Vesk",
                                     platform::MB_OK);
            m_strOutputPath.clear();
            return EngineResult::CreateFailed;
        }
    } else {
        m_fileOut.AttachStandardOutput();
    }
    m_strArchiveDir = archiveDir;
    m_strLastPieceDir = archiveDir;
    m_wholeHash = platform::Sha256();
    m_checksumIdentity = platform::IdentityOfTarget(engine::ChecksumFile::PathFor(m_strOpenedPath));
    m_allPiecesBeside = true;
    LoadChecksumFile();
    m_nPieceIndex = 0;
    m_nStepsPerPiece = static_cast<std::int32_t>(100 / m_nPieceCount);
    m_pieceLengths.clear();
    m_nBytesJoined = 0;
    m_bStopRequested = 0;
    m_strUnlistedPiece.clear();
    release.begun = true;
    return UnpackNextPiece();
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
    const bool elsewhere = !m_strNextPieceDir.empty();
    const std::string dir = elsewhere ? m_strNextPieceDir : m_strArchiveDir;
    const std::string path = UnpackPiecePath(dir, m_nPieceIndex);
    m_strNextPieceDir.clear(); // one attempt only, whatever comes of it
    m_strFailurePath = path;
    m_strFailureReason.clear();
    m_bPieceMissing = 0;

    if (elsewhere && OutputTakesPieceName(dir)) {
        return EngineResult::OverwritesArchive;
    }
    // Known again when its copy ends: a piece replaced or written to meanwhile
    // is not the one read.
    const auto pieceIdentity = platform::IdentityOfTarget(path);
    if (!m_fileIn.Open(path)) {
        m_strFailureReason = m_fileIn.FailureReason();
        m_bPieceMissing = m_fileIn.FailureWasMissing() ? 1 : 0;
        return EngineResult::OpenFailed;
    }
    // A piece found in another directory can still be the output itself;
    // appending a file to itself would never end.
    if (m_fileIn.IsSameFileAs(m_fileOut)) {
        m_fileIn.Close();
        return EngineResult::OverwritesArchive;
    }
    const std::uint64_t length = m_fileIn.GetLength();
    EngineResult fits = CheckPieceLength(length);
    if (fits == EngineResult::LengthMismatch && m_bVerifying) {
        fits = EngineResult::PieceDamaged; // a checksum file says what the piece must be
    }
    if (fits != EngineResult::Ok) {
        m_fileIn.Close();
        if (elsewhere) {
            m_strNextPieceDir = dir; // joined anyway, it is this copy that is taken
        }
        return fits;
    }
    std::size_t chunk = std::min<std::uint64_t>(length, m_nBufferLimit);
    auto buffer = platform::TryAllocate(chunk + 1);
    if (!buffer) {
        m_fileIn.Close();
        return EngineResult::NoMemory;
    }
    // Exactly the length the piece had when it was opened: a piece that gives
    // fewer bytes, or changes its length meanwhile, cannot be trusted.
    // Inside the kernel where it can; through the buffer between file systems,
    // into standard output, when checksums are checked, or once the kernel
    // gives nothing.
    const std::uint64_t joinedBefore = m_nBytesJoined;
    const platform::Sha256 hashBefore = m_wholeHash;
    m_pieceHash = platform::Sha256();
    const auto endedEarly = [&](std::uint64_t got) {
        return platform::FileError(path, "Ended after " + Bytes(got) + " of its " + Bytes(length) +
                                             "; the piece changed while it was read");
    };
    if (m_bVerifying) {
        // Hashed on threads of their own while the next part is copied.
        const auto copied = HashingThreads().Copy(m_fileIn, m_fileOut, buffer.get(), chunk, length,
                                                  m_bStopRequested, m_pieceHash, m_wholeHash);
        m_nBytesJoined += copied.copied;
        if (copied.stopped) {
            m_fileIn.Close(); // the output stays unfinished, under its temporary name
            return EngineResult::Stopped;
        }
        if (copied.copied < length) {
            throw endedEarly(copied.copied);
        }
    } else {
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
                n = m_fileIn.Read(buffer.get(), step);
                if (n == 0) {
                    throw endedEarly(length - left);
                }
                m_fileOut.Write(buffer.get(), n);
            }
            left -= n;
            m_nBytesJoined += n;
        }
    }
    if (m_fileIn.GetLength() != length) {
        throw platform::FileError(path, "Changed its length while it was read, from " +
                                            Bytes(length) + " to " + Bytes(m_fileIn.GetLength()));
    }
    m_fileIn.Close();
    if (!SameIdentity(pieceIdentity, platform::IdentityOfTarget(path))) {
        // Damaged as far as this run can tell: it goes the way of a piece that
        // does not match its checksum, and is asked for again.
        if (!m_strOutputPath.empty()) {
            m_fileOut.TruncateTo(joinedBefore);
        }
        m_nBytesJoined = joinedBefore;
        m_wholeHash = hashBefore;
        m_strFailureReason = "Was replaced or changed while it was copied: the piece is damaged";
        return EngineResult::PieceDamaged;
    }
    if (m_bVerifying && m_pieceHash.HexDigest() != m_expectedDigests[m_nPieceIndex]) {
        // Not kept: the output goes back to where this piece began (standard
        // output cannot be taken back; the caller says so).
        if (!m_strOutputPath.empty()) {
            m_fileOut.TruncateTo(joinedBefore);
        }
        m_nBytesJoined = joinedBefore;
        m_wholeHash = hashBefore;
        m_strFailureReason = "Does not match its checksum in " +
                             platform::FileNameOf(engine::ChecksumFile::PathFor(m_strOpenedPath)) +
                             ": the piece is damaged";
        if (elsewhere) {
            m_strNextPieceDir.clear();
        }
        return EngineResult::PieceDamaged;
    }
    m_pieceLengths.push_back(length);
    m_strLastPieceDir = dir;
    m_allPiecesBeside = m_allPiecesBeside && !elsewhere;
    ++m_nPieceIndex;
    buffer.reset();
    if (m_nPieceIndex < m_nPieceCount) {
        return EngineResult::NextPiece;
    }
    if (m_bVerifying && m_wholeHash.HexDigest() != m_expectedDigests.back()) {
        m_strFailurePath = m_strOutputPath;
        m_strFailureReason = "The joined file does not match its checksum";
        return EngineResult::JoinedFileDamaged;
    }
    CheckArchiveUnchanged();
    // Complete: only now does the output take its name, flushed to the device,
    // so the user may take the disks away once this returns.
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

// A checksum file beside the description is used only when it is whole and
// this archive's: a line for each piece under its name, then the stored name.
void CArchiveEngine::LoadChecksumFile() {
    m_bVerifying = 0;
    m_expectedDigests.clear();
    m_strChecksumProblem.clear();
    const std::string path = engine::ChecksumFile::PathFor(m_strOpenedPath);
    if (platform::KindOfEntry(path) == platform::EntryKind::Missing) {
        return;
    }
    platform::File file;
    std::string text;
    if (file.Open(path)) {
        const std::uint64_t length = file.GetLength();
        if (length <= (std::uint64_t{kMaxPieces} + 1) * 600) {
            text.resize(length);
            text.resize(file.Read(text.data(), text.size()));
        }
        file.Close();
    }
    const auto lines = engine::ChecksumFile::Parse(text);
    std::string problem;
    if (!file.FailureReason().empty()) {
        problem = "cannot be read (" + file.FailureReason() + ")";
    } else if (!lines) {
        problem = "holds a line that is not a checksum line";
    } else if (lines->size() != m_nPieceCount + std::size_t{1}) {
        problem = "lists " + std::to_string(lines->size()) + " files, not the " +
                  std::to_string(m_nPieceCount) + " pieces and the whole file";
    } else {
        for (std::uint32_t i = 0; i < m_nPieceCount && problem.empty(); ++i) {
            if ((*lines)[i].name != m_pieces[i]) {
                problem = "names " + (*lines)[i].name + " where piece " + m_pieces[i] + " belongs";
            }
        }
        if (problem.empty() && lines->back().name != m_strStoredName) {
            problem =
                "ends with " + lines->back().name + ", not the stored name " + m_strStoredName;
        }
    }
    if (!problem.empty()) {
        m_strChecksumProblem = path + " " + problem + "; it was not used.";
        return;
    }
    for (const auto& line : *lines) {
        m_expectedDigests.push_back(line.digest);
    }
    m_bVerifying = 1;
}

std::string CArchiveEngine::FindPieceOnRemovableVolumes() const {
    if (m_nPieceIndex >= m_nPieceCount) {
        return {};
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
    for (const platform::Volume& volume : platform::MountedVolumes::List()) {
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
                !OutputTakesPieceName(place)) {
                return place;
            }
        }
    }
    return {};
}

void CArchiveEngine::AbandonRun() {
    for (platform::File* file : {&m_fileIn, &m_fileOut, &m_fileDescription}) {
        try {
            file->Close(); // a file being written under a temporary name is removed
        } catch (const platform::FileError&) {
            // Closing after a failure adds nothing to what the user is told.
        }
    }
    m_archiveLock.Release();
}
