// The unpack run's way to a lost piece: the join goes on without it, and
// after the last piece each lost one is rebuilt from the archive's recovery
// set (PAR 2.0) and the pieces already joined, read back from the output.
#include "engine/ArchiveEngine.h"
#include "engine/UnpackRun.h"
#include "engine/recovery/ArchiveRecovery.h"
#include "engine/recovery/Par2Repair.h"
#include "engine/recovery/Par2SetReader.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

namespace engine {
namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

recovery::Par2SetReader ReadSet(const std::vector<std::string>& files) {
    recovery::Par2SetReader set;
    for (const std::string& file : files) {
        set.ReadFile(file);
    }
    return set;
}

// A folder of its own beside the output, removed with what is in it.
struct WorkFolder {
    std::string path;
    explicit WorkFolder(std::string at) : path(std::move(at)) {
        std::error_code error;
        std::filesystem::remove_all(PathOf(path), error); // a run before this one's
        if (!std::filesystem::create_directory(PathOf(path), error)) {
            throw platform::FileError(path, error.message());
        }
    }
    ~WorkFolder() {
        std::error_code error;
        std::filesystem::remove_all(PathOf(path), error);
    }
};

void CopyRange(platform::File& from, std::uint64_t offset, std::uint64_t length, platform::File& to,
               std::vector<char>& buffer) {
    from.SeekTo(offset);
    for (std::uint64_t left = length; left > 0;) {
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const std::size_t n = from.Read(buffer.data(), step);
        if (n == 0) {
            throw platform::FileError(from.GetPath(), "ended before the piece it was to give");
        }
        to.Write(buffer.data(), n);
        left -= n;
    }
}

} // namespace

bool UnpackRun::HasRecoveryData() const {
    const std::string folder = m_engine.m_strArchiveDir;
    return !recovery::ArchiveRecovery::FindSetFiles(
                recovery::ArchiveRecovery::SetName(m_engine.m_strOpenedPath),
                {folder.empty() ? std::string(1, platform::kPathSeparator) : folder})
                .empty();
}

std::vector<std::string> UnpackRun::RecoveryFolders() const {
    std::vector<std::string> folders = {m_engine.m_strArchiveDir.empty()
                                            ? std::string(1, platform::kPathSeparator)
                                            : m_engine.m_strArchiveDir};
    folders.insert(folders.end(), m_plan.fromDirs.begin(), m_plan.fromDirs.end());
    for (const platform::Volume& volume : platform::MountedVolumes::List()) {
        if (volume.removable) {
            folders.push_back(volume.mountPoint);
        }
    }
    folders.insert(folders.end(), m_recoveryDirs.begin(), m_recoveryDirs.end());
    return folders;
}

std::optional<UnpackRun::Outcome> UnpackRun::LosePiece() {
    // Its length is the set's: the index beside the description says it.
    const recovery::Par2SetReader set = ReadSet(recovery::ArchiveRecovery::FindSetFiles(
        recovery::ArchiveRecovery::SetName(m_engine.m_strOpenedPath), RecoveryFolders()));
    const std::string& name = m_engine.m_pieces[m_missingIndex];
    for (const recovery::Par2FileEntry& entry : set.Files()) {
        if (entry.described && entry.name == name && entry.length > 0) {
            m_lost.push_back(m_missingIndex);
            m_result =
                m_questions.Join([this, &entry] { return m_engine.SkipLostPiece(entry.length); });
            m_missingIndex = UINT32_MAX; // the next piece is looked for afresh
            m_replacedIndex = UINT32_MAX;
            return std::nullopt;
        }
    }
    m_questions.RebuildFailed("the recovery data beside the description does not describe " + name +
                              ", so it cannot be rebuilt");
    return End(Outcome::Failed);
}

// Enough recovery volumes for the lost pieces, asked for while there are too
// few: nothing when they are there, else how the run ends.
std::optional<UnpackRun::Outcome>
UnpackRun::FindEnoughRecovery(const std::string& setName,
                              const std::vector<std::string>& lostNames) {
    for (;;) {
        const std::vector<std::string> folders = RecoveryFolders();
        const recovery::Par2SetReader found =
            ReadSet(recovery::ArchiveRecovery::FindSetFiles(setName, folders));
        const std::size_t slices = found.RecoverySlices().size();
        if (slices >= m_lost.size()) {
            break;
        }
        RecoveryProblem problem{lostNames, slices, folders};
        std::string folder;
        switch (m_questions.WhereIsRecovery(problem, folder)) {
        case UnpackAnswer::Go:
            m_recoveryDirs.push_back(folder);
            continue;
        case UnpackAnswer::Cancel:
            return End(Outcome::Cancelled);
        default: {
            std::string names;
            for (const std::string& lost : lostNames) {
                names += (names.empty() ? "" : ", ") + lost;
            }
            m_questions.RebuildFailed(
                std::to_string(m_lost.size()) + (m_lost.size() == 1 ? " piece is" : " pieces are") +
                " lost (" + names + ") and only " + std::to_string(slices) +
                (slices == 1 ? " recovery volume was" : " recovery volumes were") +
                " found: " + std::to_string(m_lost.size() - slices) + " more needed (" + setName +
                ".vol*.par2)");
            return End(Outcome::Failed);
        }
        }
    }
    return std::nullopt;
}

std::optional<UnpackRun::Outcome> UnpackRun::RebuildLost() {
    const std::string setName = recovery::ArchiveRecovery::SetName(m_engine.m_strOpenedPath);
    std::vector<std::string> lostNames;
    for (std::uint32_t index : m_lost) {
        lostNames.push_back(m_engine.m_pieces[index]);
    }
    if (const std::optional<Outcome> ended = FindEnoughRecovery(setName, lostNames)) {
        return ended;
    }
    const recovery::Par2SetReader set =
        ReadSet(recovery::ArchiveRecovery::FindSetFiles(setName, RecoveryFolders()));
    // The pieces joined are copied out of the output into a folder beside
    // it, where the rebuild finds them by name with the lost ones missing.
    const std::string output = m_plan.output;
    const std::string workPath = platform::JoinPath(
        platform::FolderOf(output), "." + platform::FileNameOf(output) + ".vesk-rebuild");
    m_questions.Rebuilding(lostNames, workPath);
    std::string failure;
    m_result = m_questions.Join([&] {
        try {
            RebuildInto(set, workPath);
        } catch (const platform::FileError&) {
            throw;
        } catch (const std::runtime_error& error) {
            failure = error.what(); // too few slices, or a rebuilt piece that did not check out
            return EngineResult::Ok;
        }
        return m_engine.FinishUnpack();
    });
    if (!failure.empty()) {
        m_questions.RebuildFailed(failure);
        return End(Outcome::Failed);
    }
    m_lost.clear();
    return Answer(false);
}

void UnpackRun::RebuildInto(const recovery::Par2SetReader& set, const std::string& workPath) {
    std::map<std::string, std::uint64_t> lengths;
    for (const recovery::Par2FileEntry& entry : set.Files()) {
        lengths[entry.name] = entry.length;
    }
    WorkFolder work(workPath);
    platform::File joined;
    if (!joined.OpenWritten(m_engine.m_fileOut)) {
        throw platform::FileError(m_plan.output, joined.FailureReason());
    }
    std::vector<char> buffer(std::max<std::size_t>(m_engine.m_nBufferLimit, 64 * 1024));
    std::vector<std::uint64_t> offsets;
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < m_engine.m_pieces.size(); ++k) {
        const std::string& name = m_engine.m_pieces[k];
        offsets.push_back(offset);
        const std::uint64_t length = lengths.count(name) != 0 ? lengths[name] : 0;
        if (std::find(m_lost.begin(), m_lost.end(), k) == m_lost.end()) {
            platform::File piece;
            const std::string path = platform::JoinPath(work.path, name);
            if (!piece.Create(path)) {
                throw platform::FileError(path, piece.FailureReason());
            }
            CopyRange(joined, offset, length, piece, buffer);
            if (!piece.Commit(false, false)) {
                throw platform::FileError(path, piece.FailureReason());
            }
        }
        offset += length;
    }
    recovery::Par2Repair repair(set, {work.path}, recovery::ArchiveRecovery::Threads());
    repair.SetMemoryLimit(static_cast<std::uint64_t>(m_engine.m_nBufferLimit) + (8u << 20));
    const ChecksumVerdict& checksums = m_engine.m_checksumVerdict;
    if (checksums.state == ChecksumVerdict::State::Usable &&
        checksums.pieceDigests.size() == m_engine.m_pieces.size()) {
        std::map<std::string, std::string> digests;
        for (std::size_t k = 0; k < m_engine.m_pieces.size(); ++k) {
            digests[m_engine.m_pieces[k]] = checksums.pieceDigests[k];
        }
        repair.SetExpectedSha256(std::move(digests));
    }
    repair.Rebuild(work.path);
    // Each rebuilt piece into its place; the output then takes its name.
    const std::uint64_t end = m_engine.m_fileOut.GetLength();
    for (std::uint32_t index : m_lost) {
        const std::string path = platform::JoinPath(work.path, m_engine.m_pieces[index]);
        platform::File piece;
        if (!piece.Open(path)) {
            throw platform::FileError(path, piece.FailureReason());
        }
        m_engine.m_fileOut.SeekTo(offsets[index]);
        CopyRange(piece, 0, piece.GetLength(), m_engine.m_fileOut, buffer);
    }
    m_engine.m_fileOut.SeekTo(end);
}

} // namespace engine
