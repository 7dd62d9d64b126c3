// One run per archive, and an archive that changes under a run that reads it.
#include "engine/ArchiveEngine.h"

#include "engine/ChecksumFile.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>

EngineResult CArchiveEngine::TakeArchiveLock(const std::string& descriptionPath, bool writing) {
    using Outcome = platform::ArchiveLock::Outcome;
    switch (m_archiveLock.Take(descriptionPath, writing)) {
    case Outcome::Held:
    case Outcome::NoFolder: // nothing can be written there, and the run says so itself
        return EngineResult::Ok;
    case Outcome::Writing:
        m_strFailurePath = descriptionPath;
        m_strFailureReason = "another Vesk run is writing this archive";
        return EngineResult::ArchiveBusy;
    case Outcome::Reading:
        m_strFailurePath = descriptionPath;
        m_strFailureReason = "another Vesk run is reading this archive";
        return EngineResult::ArchiveBusy;
    case Outcome::Unavailable:
        break;
    }
    m_strFailurePath = descriptionPath;
    m_strFailureReason = "the lock that keeps other Vesk runs off this archive cannot be taken: " +
                         m_archiveLock.FailurePath() + ": " + m_archiveLock.Reason() + ". Remove " +
                         m_archiveLock.FailurePath() +
                         " if it is not a folder of yours, or set XDG_RUNTIME_DIR to one";
    return EngineResult::ArchiveBusy;
}

EngineResult CArchiveEngine::LockArchiveForReading() {
    return TakeArchiveLock(m_strOpenedPath, false);
}

void CArchiveEngine::RemoveLeftoversIn(const std::string& folder) {
    if (std::find(m_leftoverFolders.begin(), m_leftoverFolders.end(), folder) !=
        m_leftoverFolders.end()) {
        return;
    }
    m_leftoverFolders.push_back(folder);
    for (const std::string& name : platform::TemporaryFiles::RemoveLeftovers(folder)) {
        // Named as the run's own files are: bare in the current folder.
        m_removedLeftovers.push_back(folder == "." ? name : platform::JoinPath(folder, name));
    }
}

bool CArchiveEngine::SameIdentity(const std::optional<platform::FileIdentity>& before,
                                  const std::optional<platform::FileIdentity>& now) {
    return before && now && before->disk == now->disk && before->index == now->index &&
           before->length == now->length && before->changedSeconds == now->changedSeconds &&
           before->changedNanoseconds == now->changedNanoseconds;
}

void CArchiveEngine::CheckArchiveUnchanged() const {
    const std::string checksums = engine::ChecksumFile::PathFor(m_strOpenedPath);
    for (const auto& [path, before] : {std::pair{m_strOpenedPath, m_descriptionIdentity},
                                       std::pair{checksums, m_checksumIdentity}}) {
        if (!before) {
            continue; // not there when it was read: nothing of it was used
        }
        const auto now = platform::IdentityOfTarget(path);
        if (!now) {
            // Its disk may be out of the drive, which is fine; when every piece
            // was read beside it, that disk was in all along and it went meanwhile.
            const auto disk = platform::DiskOfFolder(platform::FolderOf(path));
            if (!m_allPiecesBeside || !disk || *disk != before->disk) {
                continue;
            }
        } else if (SameIdentity(before, now)) {
            continue;
        } else if (now->disk != before->disk) {
            continue; // another disk in its drive: never asked for again
        }
        throw platform::FileError(
            path, "Changed while the archive was unpacked (replaced, rewritten or removed), so "
                  "the pieces may belong to two archives; the output was not given its name. "
                  "Unpack it again once nothing writes to the archive");
    }
}
