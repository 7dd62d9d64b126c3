// The description file: binary form (signature "VESK") and text form ("TEXTVESK").
#include "engine/ArchiveEngine.h"

#include "engine/Arithmetic.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/DescriptionBytes.h"
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char kDamagedText[] = "This is not a valid vesk file, or the package is damaged\n";

} // namespace

EngineResult CArchiveEngine::WriteDescription() {
    // Where the two go, and what lies there before: on a disk without room,
    // what this call wrote of them goes again, so that both are written
    // together on another disk.
    const std::string description =
        m_strNextPackDir.empty()
            ? m_strDescriptionPath
            : platform::JoinPath(m_strNextPackDir, platform::FileNameOf(m_strDescriptionPath));
    const std::string checksums = engine::ChecksumFile::PathFor(description);
    const auto descriptionBefore = platform::IdentityOf(description);
    const auto checksumsBefore = platform::IdentityOf(checksums);
    m_bDiskRemoved = 0;
    const bool eachDisk = m_bPromptEachPiece == 1;
    bool full = false;
    try {
        const EngineResult written = WriteDescriptionFiles();
        full = m_fileDescription.FailureWasDiskFull();
        // A disk taken out is one only where disks are asked for.
        if (written != EngineResult::CreateFailed ||
            m_strFailureReason != m_fileDescription.FailureReason() ||
            !(full || (eachDisk && m_fileDescription.FailureWasDiskGone()))) {
            return written;
        }
    } catch (const platform::FileError& error) {
        if (!error.IsDiskFull() && !(eachDisk && error.IsDiskGone())) {
            throw;
        }
        full = error.IsDiskFull();
        m_strFailurePath = error.Path();
        m_strFailureReason = error.Reason();
    }
    try {
        m_fileDescription.Close(); // a temporary still open is removed
    } catch (const platform::FileError&) {
        // That disk has said what it had to.
    }
    for (const auto& [path, before] :
         {std::pair{description, descriptionBefore}, std::pair{checksums, checksumsBefore}}) {
        const auto now = platform::IdentityOf(path);
        if (now && now->regular && !(before && *before == *now)) {
            platform::RemoveFile(path); // this run's, standing without its partner
        }
    }
    m_bDiskRemoved = full ? 0 : 1;
    return EngineResult::DiskFull;
}

EngineResult CArchiveEngine::WriteDescriptionFiles() {
    if (!m_strNextPackDir.empty()) {
        // Its disk is mounted at a folder of its own now.
        const std::string path =
            platform::JoinPath(m_strNextPackDir, platform::FileNameOf(m_strDescriptionPath));
        m_strNextPackDir.clear();
        if (platform::MightBeSameFile(path, m_strSourcePath)) {
            return EngineResult::OverwritesSource;
        }
        m_strDescriptionPath = path;
    }
    // On a disk of its own the description may find an earlier archive's, as
    // a piece may: asked about the same way. That archive's checksum file goes
    // even when this one writes none, so that it never judges these pieces.
    const std::string checksums = engine::ChecksumFile::PathFor(m_strDescriptionPath);
    for (const std::string& target : {m_strDescriptionPath, checksums}) {
        const EngineResult checked = CheckTarget(target);
        if (checked != EngineResult::Ok) {
            return checked;
        }
    }
    const platform::EntryKind old = platform::KindOfEntry(checksums);
    if (!m_bWriteChecksums &&
        (old == platform::EntryKind::RegularFile || old == platform::EntryKind::SymbolicLink) &&
        !platform::RemoveFile(checksums, &m_strFailureReason)) {
        m_strFailurePath = checksums;
        return EngineResult::CreateFailed;
    }
    RemoveLeftoversIn(platform::FolderOf(m_strDescriptionPath));
    // The checksum file takes its name first: a description never stands
    // without the checksum file its run wrote, whatever stops the run between.
    if (m_bWriteChecksums && m_pieceDigests.size() == m_nPieceCount) {
        const EngineResult written = WriteChecksumFile();
        if (written != EngineResult::Ok) {
            return written;
        }
    }
    // Written under a temporary name and renamed when complete, so a
    // description on disk is always whole.
    if (!m_fileDescription.Create(m_strDescriptionPath)) {
        m_strFailurePath = m_strDescriptionPath;
        m_strFailureReason = m_fileDescription.FailureReason();
        return EngineResult::CreateFailed;
    }
    const std::string bytes = engine::DescriptionBytes(m_nFormat, m_strSourceName, m_nPieceCount);
    m_fileDescription.Write(bytes.data(), bytes.size());
    if (!m_fileDescription.Commit(m_bReplaceExisting != 0, false)) {
        m_strFailurePath = m_strDescriptionPath;
        m_strFailureReason = m_fileDescription.FailureReason();
        return EngineResult::CreateFailed;
    }
    m_archiveLock.Release(); // the archive is whole: others may read it now
    return EngineResult::Ok;
}

// Beside the description, by the same rules: whole or not at all.
EngineResult CArchiveEngine::WriteChecksumFile() {
    std::vector<engine::ChecksumFile::Line> lines;
    for (std::uint32_t i = 0; i < m_nPieceCount; ++i) {
        lines.push_back({m_pieceDigests[i], m_pieces[i]});
    }
    if (m_bWholeFileChecksum) {
        lines.push_back({m_wholeHash.HexDigest(), m_strStoredName});
    }
    const std::string path = engine::ChecksumFile::PathFor(m_strDescriptionPath);
    const std::string text = engine::ChecksumFile::Format(lines);
    if (!m_fileDescription.Create(path)) {
        m_strFailurePath = path;
        m_strFailureReason = m_fileDescription.FailureReason();
        return EngineResult::CreateFailed;
    }
    m_fileDescription.Write(text.data(), text.size());
    if (!m_fileDescription.Commit(m_bReplaceExisting != 0, false)) {
        m_strFailurePath = path;
        m_strFailureReason = m_fileDescription.FailureReason();
        return EngineResult::CreateFailed;
    }
    return EngineResult::Ok;
}

std::uint32_t CArchiveEngine::RecordedPieceCount(const std::string& path) const {
    platform::File file;
    if (!file.Open(path)) {
        return 0;
    }
    char head[8];
    std::size_t got = file.Read(head, sizeof head);
    if (got == sizeof head && std::memcmp(head, "VESK", 4) == 0) {
        return static_cast<unsigned char>(head[6]) | (static_cast<unsigned char>(head[7]) << 8);
    }
    file.SeekToBegin();
    platform::LineReader reader(file);
    std::string lines[4];
    for (auto& line : lines) {
        reader.ReadLine(line, kMaxTextLine);
    }
    if (lines[0].compare(0, 8, "TEXTVESK") != 0) {
        return 0;
    }
    return std::min(engine::ReadNumberAsStrtoul(lines[3], 6), kMaxPieces);
}

EngineResult CArchiveEngine::RefuseDamaged() {
    platform::ShowMessageBox(kDamagedText, "Vesk", platform::MB_OK);
    m_strOpenedPath.clear();
    m_nPieceCount = 0;
    m_pieces.clear();
    return EngineResult::NotAnArchive;
}

EngineResult CArchiveEngine::ReadBinaryDescription(platform::File& file) {
    unsigned char versions[2];
    if (file.Read(versions, 2) != 2) {
        return RefuseDamaged();
    }
    if (versions[1] > 1) { // versions[0], the writer's version, is not used
        platform::ShowMessageBox("This vesk archive cannot be opened with this version.  See our "
                                 "website for version updates.",
                                 "Vesk Version Error", platform::MB_OK);
        return EngineResult::VersionTooNew;
    }
    unsigned char counts[4];
    if (file.Read(counts, 4) != 4) {
        return RefuseDamaged();
    }
    std::uint32_t count = counts[0] | (counts[1] << 8);
    std::uint32_t nameLength = counts[2] | (counts[3] << 8);
    if (nameLength > kMaxBinaryNameLength) {
        return RefuseDamaged();
    }
    char name[kMaxBinaryNameLength];
    if (file.Read(name, nameLength) != nameLength) {
        return RefuseDamaged();
    }
    m_nPieceCount = count;
    m_strStoredName.assign(name, strnlen(name, nameLength));
    m_nFormat = DescriptionFormat::Binary;
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::ReadTextDescription(platform::File& file) {
    m_nFormat = DescriptionFormat::Text;
    file.SeekToBegin();
    platform::LineReader reader(file);
    std::string lines[5];
    for (auto& line : lines) {
        reader.ReadLine(line, kMaxTextLine); // a missing line reads as empty
    }
    if (lines[0].compare(0, 8, "TEXTVESK") != 0) {
        return RefuseDamaged();
    }
    // The keys "Ver=", "MinVer=" and "Files=" are not compared, only skipped.
    std::uint32_t minVersion = engine::ReadNumberAsStrtoul(lines[2], 7);
    std::uint32_t count = engine::ReadNumberAsStrtoul(lines[3], 6);
    if (minVersion > 1) {
        platform::ShowMessageBox(
            "This archive cannot be read using this version. See website for new versions.", "Vesk",
            platform::MB_OK);
        return EngineResult::VersionTooNew;
    }
    if (count > kMaxPieces) {
        return RefuseDamaged(); // no archive the program writes has that many pieces
    }
    m_nPieceCount = count;
    m_strStoredName = lines[4];
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::ReadDescription(std::string path) {
    m_nMode = EngineMode::Unpack;
    m_nPieceCount = 0;
    m_pieces.clear();
    m_strOpenedPath = path;
    // Known again when the pieces are joined, however long after.
    m_descriptionIdentity = platform::IdentityOfTarget(path);

    platform::File file;
    if (!file.Open(path)) {
        m_strFailurePath = path;
        m_strFailureReason = file.FailureReason();
        platform::ShowMessageBox("Error opening Vesk Description File (.VSK)\n" +
                                     m_strFailureReason,
                                 "Vesk", platform::MB_OK);
        m_strOpenedPath.clear();
        return EngineResult::OpenFailed;
    }
    char signature[4];
    std::size_t got = file.Read(signature, 4);
    if (got == 0) {
        return EngineResult::BlankArchive;
    }
    EngineResult result = got == 4 && std::memcmp(signature, "VESK", 4) == 0
                              ? ReadBinaryDescription(file)
                              : ReadTextDescription(file);
    if (result != EngineResult::Ok) {
        return result;
    }
    std::string base = engine::PieceBase(m_strDescriptionName);
    m_pieces.reserve(m_nPieceCount);
    for (std::uint32_t k = 1; k <= m_nPieceCount; ++k) {
        m_pieces.push_back(base + engine::FormatPieceNumber(k));
    }
    file.Close();
    return EngineResult::Ok;
}

// "TEXTVESK", "Ver=1", "MinVer=1", "Files=" and the count, the name and an
// empty line, each ended by CR LF.
std::uint64_t CArchiveEngine::TextDescriptionLength(const std::string& name, std::uint64_t count) {
    return 10 + 7 + 10 + 6 + std::to_string(count).size() + 2 + name.size() + 2 + 2;
}

// The exact length of the description this run writes. It holds the piece
// count, which depends on the room kept on disk 1: the room grows until the
// count no longer changes (a few rounds at most, one per digit).
void CArchiveEngine::EstimateTextReserve() {
    const std::uint64_t cluster = m_nClusterSize;
    const auto pieces = [this, cluster](std::uint64_t reserve) {
        const std::uint64_t room = engine::DivideRoundingUp(reserve, cluster) * cluster;
        if (!m_bIncludeDescription || room >= m_nPieceSize) {
            return engine::DivideRoundingUp(m_nSourceLength, m_nPieceSize);
        }
        const std::uint64_t first = m_nPieceSize - room;
        return m_nSourceLength <= first
                   ? 1
                   : 1 + engine::DivideRoundingUp(m_nSourceLength - first, m_nPieceSize);
    };
    std::uint64_t reserve = TextDescriptionLength(m_strSourceName, pieces(0));
    for (;;) {
        const std::uint64_t grown = TextDescriptionLength(m_strSourceName, pieces(reserve));
        if (grown <= reserve) {
            break;
        }
        reserve = grown;
    }
    m_nDescriptionReserve =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(reserve, UINT32_MAX));
}
