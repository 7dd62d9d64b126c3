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
#include <iterator>
#include <map>
#include <stdexcept>

namespace engine {
namespace {

recovery::Par2SetReader ReadSet(const std::vector<std::string>& files) {
    recovery::Par2SetReader set;
    for (const std::string& file : files) {
        set.ReadFile(file);
    }
    return set;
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
    // Its length is the set's: the index beside the description says it,
    // else a recovery volume's copy of the set's packets (a volume is read
    // whole to check its slice: only when the index does not say it).
    const std::string setName = recovery::ArchiveRecovery::SetName(m_engine.m_strOpenedPath);
    const std::vector<std::string> files =
        recovery::ArchiveRecovery::FindSetFiles(setName, RecoveryFolders());
    std::vector<std::string> indexes;
    std::copy_if(
        files.begin(), files.end(), std::back_inserter(indexes),
        [&](const std::string& f) { return platform::FileNameOf(f) == setName + ".par2"; });
    const std::string& name = m_engine.m_pieces[m_missingIndex];
    const std::vector<std::string>* const lists[] = {&indexes, &files};
    for (const std::vector<std::string>* read : lists) {
        const recovery::Par2SetReader set = ReadSet(*read);
        for (const recovery::Par2FileEntry& entry : set.Files()) {
            if (entry.described && entry.name == name && entry.length > 0) {
                m_lost.push_back(m_missingIndex);
                const std::uint64_t length = entry.length;
                m_result =
                    m_questions.Join([this, length] { return m_engine.SkipLostPiece(length); });
                m_missingIndex = UINT32_MAX; // the next piece is looked for afresh
                m_replacedIndex = UINT32_MAX;
                return std::nullopt;
            }
        }
    }
    m_questions.RebuildFailed("the recovery data beside the description does not describe " + name +
                              ", so it cannot be rebuilt");
    return End(Outcome::Failed);
}

// Enough recovery volumes for the lost pieces, asked for while there are too
// few: nothing when they are there, else how the run ends.
std::optional<UnpackRun::Outcome>
UnpackRun::FindEnoughRecovery(const std::string& setName, const std::vector<std::string>& lostNames,
                              recovery::Par2SetReader& found) {
    for (;;) {
        const std::vector<std::string> folders = RecoveryFolders();
        found = ReadSet(recovery::ArchiveRecovery::FindSetFiles(setName, folders));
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
    // The set as found there, read once: each volume is read whole to check it.
    recovery::Par2SetReader set;
    if (const std::optional<Outcome> ended = FindEnoughRecovery(setName, lostNames, set)) {
        return ended;
    }
    // The pieces joined are read back from the output, where each lost one
    // is rebuilt into the place kept for it: nothing is copied.
    m_questions.Rebuilding(lostNames, m_plan.output);
    std::string failure;
    m_result = m_questions.Join([&] {
        try {
            RebuildInPlace(set);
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

void UnpackRun::RebuildInPlace(const recovery::Par2SetReader& set) {
    std::map<std::string, std::uint64_t> lengths;
    for (const recovery::Par2FileEntry& entry : set.Files()) {
        lengths[entry.name] = entry.length;
    }
    platform::File joined;
    if (!joined.OpenWritten(m_engine.m_fileOut)) {
        throw platform::FileError(m_plan.output, joined.FailureReason());
    }
    // Each piece is a range of the output, at the sum of the lengths before it.
    std::vector<recovery::Par2JoinedPiece> pieces;
    std::uint64_t offset = 0;
    for (std::uint32_t k = 0; k < m_engine.m_pieces.size(); ++k) {
        const std::string& name = m_engine.m_pieces[k];
        const bool lost = std::find(m_lost.begin(), m_lost.end(), k) != m_lost.end();
        pieces.push_back({name, offset, lost});
        const auto length = lengths.find(name);
        offset += length != lengths.end() ? length->second : 0;
    }
    const std::uint64_t end = m_engine.m_fileOut.GetLength();
    recovery::Par2Repair repair(set, joined, m_engine.m_fileOut, pieces,
                                recovery::ArchiveRecovery::Threads());
    // Within the memory chosen: the program's own few MiB are the rest of
    // the 8 MiB it may take beyond it.
    repair.SetMemoryLimit(m_engine.m_nBufferLimit);
    const ChecksumVerdict& checksums = m_engine.m_checksumVerdict;
    if (checksums.state == ChecksumVerdict::State::Usable &&
        checksums.pieceDigests.size() == m_engine.m_pieces.size()) {
        std::map<std::string, std::string> digests;
        for (std::size_t k = 0; k < m_engine.m_pieces.size(); ++k) {
            digests[m_engine.m_pieces[k]] = checksums.pieceDigests[k];
        }
        repair.SetExpectedSha256(std::move(digests));
    }
    repair.RebuildInPlace();
    m_engine.m_fileOut.SeekTo(end);
}

} // namespace engine
