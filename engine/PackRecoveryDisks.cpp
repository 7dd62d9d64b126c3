// The pack run's recovery phase: after the description, the recovery set of
// the pieces (PAR 2.0), its index beside the description and each volume on
// a recovery disk of its own with the description and the checksum file.
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/PackRun.h"
#include "engine/recovery/ArchiveRecovery.h"
#include "engine/recovery/Par2SetWriter.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <stdexcept>
#include <vector>

namespace engine {

PackRun::Step PackRun::RecoveryDisks() {
    if (m_recoveryCount == 0) {
        return std::nullopt;
    }
    std::vector<std::string> written;
    if (Step failed = MakeRecoverySet(written)) {
        return failed;
    }
    if (!EachDisk()) {
        m_recoveryFiles = written;
        return std::nullopt;
    }
    // The volumes made beside the source go once they are on their disks,
    // or when the run ends before.
    struct RemoveMade {
        std::vector<std::string> paths;
        ~RemoveMade() {
            for (const std::string& path : paths) {
                if (!path.empty()) {
                    platform::RemoveFile(path);
                }
            }
        }
    } made{std::vector<std::string>(written.begin() + 1, written.end())};
    m_recoveryFiles = {written.front()};
    if (m_questions.Flush(written.front()) == Flushed::Failed) {
        PackEnding ending = Ending(PackStop::DescriptionUnflushed);
        ending.flushed = Flushed::Failed;
        return ending;
    }
    std::string last = platform::FolderOf(m_engine.m_strDescriptionPath);
    for (std::uint32_t r = 1; r <= m_recoveryCount; ++r) {
        std::string folder;
        if (Step ended = PutOnRecoveryDisk(r, made.paths[r - 1], last, folder)) {
            return ended;
        }
        const std::string placed =
            platform::JoinPath(folder, platform::FileNameOf(made.paths[r - 1]));
        if (platform::IsSameFile(placed, made.paths[r - 1])) {
            made.paths[r - 1].clear(); // made on its own disk: it stays
        }
        m_recoveryFiles.push_back(placed);
        last = folder;
    }
    return std::nullopt;
}

PackRun::Step PackRun::MakeRecoverySet(std::vector<std::string>& written) {
    const std::string descriptionFolder = platform::FolderOf(m_engine.m_strDescriptionPath);
    // Every piece is hashed by now: the recovery set's buffers and threads
    // take the memory the pieces' hashing had.
    m_engine.EndPieceHashing();
    recovery::PackedSource packed;
    packed.sourcePath = m_engine.m_strSourcePath;
    packed.identity = m_sourceIdentity;
    packed.descriptionPath = m_engine.m_strDescriptionPath;
    packed.pieces = m_engine.m_pieces;
    packed.sha256 = m_engine.PackedPieceDigests();
    // Taken as the pieces were hashed: the source read again is then only
    // checked by each piece's CRC-32, not hashed again.
    bool summed = m_engine.PackedPieceSums().size() == packed.pieces.size();
    for (const recovery::Par2Sums& sums : m_engine.PackedPieceSums()) {
        summed = summed && sums.md5;
    }
    if (summed) {
        packed.sums = m_engine.PackedPieceSums();
    }
    try {
        packed.lengths = recovery::ArchiveRecovery::PieceLengths(
            m_engine.m_nSourceLength, m_engine.m_nPieceSize,
            m_engine.m_bIncludeDescription == 1 ? m_engine.m_nDescriptionReserve : 0);
        // Without disks every file goes beside the description. With them the
        // volumes are made beside the source (on its disk, which stays in)
        // and copied onto each recovery disk as it is put in.
        const std::string volumeFolder =
            EachDisk() ? platform::FolderOf(m_engine.m_strSourcePath) : descriptionFolder;
        const std::vector<std::string> volumeNames = recovery::Par2SetWriter::FileNames(
            recovery::ArchiveRecovery::SetName(packed.descriptionPath), m_recoveryCount);
        for (std::size_t r = 1; EachDisk() && r < volumeNames.size(); ++r) {
            const std::string path = platform::JoinPath(volumeFolder, volumeNames[r]);
            if (platform::IdentityOf(path)) {
                throw platform::FileError(path, "a file of that name is in the way beside the "
                                                "source, where the recovery volumes are made; "
                                                "move it away and pack again");
            }
        }
        written = recovery::ArchiveRecovery::WriteFromSource(
            packed, m_recoveryCount, descriptionFolder,
            std::vector<std::string>(m_recoveryCount, volumeFolder), m_recoveryMemory);
    } catch (const platform::FileError& error) {
        PackEnding ending = Ending(PackStop::RecoveryFailed);
        ending.path = error.Path();
        ending.reason = error.Reason();
        return ending;
    } catch (const std::exception& error) {
        PackEnding ending = Ending(PackStop::RecoveryFailed);
        ending.path = m_engine.m_strDescriptionPath;
        ending.reason = error.what();
        return ending;
    }
    return std::nullopt;
}

PackRun::Step PackRun::PutOnRecoveryDisk(std::uint32_t r, const std::string& volume,
                                         const std::string& last, std::string& folder) {
    DiskPlace place;
    m_questions.QueryVolumes([&place, &last] { place.Remember(last); });
    NewDisk({}, true);
    std::optional<std::string> found;
    if (m_questions.InsertDisk(DiskRequest::RecoveryBlank, r)) {
        found = FindDisk(place, r, DiskRequest::RecoveryBlank);
    }
    const auto cancelled = [this, r] {
        PackEnding ending = Ending(PackStop::CancelledAtRecoveryDisk);
        ending.recoveryDisk = r;
        return ending;
    };
    if (!found) {
        return cancelled();
    }
    folder = *found;
    try {
        std::vector<std::string> files = {volume, m_engine.m_strDescriptionPath};
        if (m_engine.m_bWriteChecksums == 1) {
            files.push_back(ChecksumFile::PathFor(m_engine.m_strDescriptionPath));
        }
        for (const std::string& file : files) {
            if (!CopyOnto(file, folder)) {
                return cancelled();
            }
        }
    } catch (const platform::FileError& error) {
        PackEnding ending = Ending(PackStop::RecoveryFailed);
        ending.path = error.Path();
        ending.reason = error.Reason();
        ending.recoveryDisk = r;
        return ending;
    }
    return std::nullopt;
}

bool PackRun::CopyOnto(const std::string& from, const std::string& folder) {
    const std::string to = platform::JoinPath(folder, platform::FileNameOf(from));
    if (platform::IsSameFile(platform::FolderOf(from), folder)) {
        return true; // the disk in the drive is the one it is on
    }
    if (platform::IdentityOf(to) && !m_questions.ReplaceFile(to, KindOf(to), true)) {
        return false;
    }
    platform::File in;
    if (!in.Open(from)) {
        throw platform::FileError(from, in.FailureReason());
    }
    platform::File out;
    if (!out.Create(to)) {
        throw platform::FileError(to, out.FailureReason());
    }
    std::vector<char> buffer(1u << 20);
    for (std::size_t n; (n = in.Read(buffer.data(), buffer.size())) != 0;) {
        out.Write(buffer.data(), n);
    }
    if (!out.Commit(true, true)) {
        throw platform::FileError(to, out.FailureReason());
    }
    return m_questions.Flush(to) != Flushed::Failed;
}

} // namespace engine
