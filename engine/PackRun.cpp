#include "engine/PackRun.h"

#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"

#include <utility>

namespace engine {

PackRun::PackRun(CArchiveEngine& engine, PackQuestions& questions, PackManner manner)
    : m_engine(engine), m_questions(questions), m_manner(manner) {}

void PackRun::SetRecovery(std::size_t count, std::uint64_t firstReserve,
                          std::uint64_t memoryLimit) {
    m_recoveryCount = count;
    m_recoveryReserve = firstReserve;
    m_recoveryMemory = memoryLimit;
}

PackEnding PackRun::Run() {
    PackEnding ending = Steps();
    m_questions.Ended(ending);
    return ending;
}

PackEnding PackRun::Steps() {
    // The phases after the last piece, one after another: each gives how
    // the run ended, or nullopt to go on to the next. A disk more to write
    // after the description is one phase more here, with its question in
    // PackQuestions and its ends in PackStop.
    using Phase = Step (PackRun::*)();
    static constexpr Phase kClosingSteps[] = {
        &PackRun::FlushLastPiece,   &PackRun::DescriptionDisk, &PackRun::WriteDescription,
        &PackRun::FlushDescription, &PackRun::RecoveryDisks,
    };
    try {
        if (Step ended = Begin()) {
            return *ended;
        }
        if (Step ended = PackPieces()) {
            return *ended;
        }
        m_allPieces = true;
        for (const Phase phase : kClosingSteps) {
            if (Step ended = (this->*phase)()) {
                return *ended;
            }
        }
        return Ending(PackStop::Created);
    } catch (const platform::FileError& error) {
        // A full or removed disk where no other disk can be asked for.
        PackEnding ending = Ending(PackStop::FileFailure);
        ending.path = error.Path();
        ending.reason = error.Reason();
        return ending;
    }
}

bool PackRun::EachDisk() const {
    return m_engine.m_bPromptEachPiece == 1;
}

PackEnding PackRun::Ending(PackStop stop, EngineResult result) const {
    PackEnding ending;
    ending.stop = stop;
    ending.result = result;
    ending.path = m_engine.m_strFailurePath;
    ending.reason = m_engine.m_strFailureReason;
    ending.allPieces = m_allPieces;
    ending.pieces = m_piecePaths;
    ending.recoveryFiles = m_recoveryFiles;
    return ending;
}

PackRun::Step PackRun::Begin() {
    m_engine.m_bReplaceExisting = m_manner.replaceAgreed;
    m_engine.m_bTakePar2Sums = m_recoveryCount != 0;
    const EngineResult begun = m_engine.BeginPack(
        m_engine.m_strSourcePath, m_engine.m_strSourceName, m_engine.m_strDescriptionPath,
        m_engine.m_strDescriptionName, m_engine.m_nPieceSize);
    if (begun != EngineResult::Ok) {
        return Ending(PackStop::Refused, begun);
    }
    if (m_recoveryCount != 0) {
        // The recovery index lies beside piece 1 too; its volumes are made
        // from the source again, which must then be this file, unchanged.
        if (m_engine.m_bIncludeDescription == 1 &&
            m_recoveryReserve > m_engine.m_nDescriptionReserve) {
            m_engine.m_nDescriptionReserve = static_cast<std::uint32_t>(m_recoveryReserve);
        }
        m_sourceIdentity = platform::IdentityOfTarget(m_engine.m_strSourcePath);
    }
    // Without prompting every file lies in the folder now: refused before the
    // first byte. With it, each disk is looked at when it is in the drive.
    if (m_manner.refuseFilesInTheWay && !EachDisk() && m_engine.m_bReplaceExisting == 0) {
        CArchiveEngine::NameList existing = m_engine.ExistingTargets();
        if (!existing.empty()) {
            PackEnding ending = Ending(PackStop::FilesInTheWay);
            ending.existing = std::move(existing);
            return ending;
        }
    }
    if (EachDisk() && !AskForDisk(DiskRequest::Blank, 1, m_place)) {
        return Ending(PackStop::CancelledAtFirstDisk);
    }
    if (Step ended = WarnAboutBlockSize()) {
        return ended;
    }
    m_questions.PiecesStarting();
    return std::nullopt;
}

PackRun::Step PackRun::WarnAboutBlockSize() {
    if (m_engine.m_bIncludeDescription != 1) {
        return std::nullopt;
    }
    // A volume may be slow to answer (a dead network mount).
    const std::string folder = m_engine.CurrentPackDir();
    std::optional<platform::MountedVolumes::Space> space;
    m_questions.QueryVolumes([&] { space = platform::MountedVolumes::SpaceAt(folder); });
    if (!space || space->blockSize <= m_engine.m_nClusterSize) {
        return std::nullopt;
    }
    // A folder on a fixed disk is no disk of the archive: the pieces are
    // copied from there to disks whose blocks are not known here.
    if (!(m_manner.promptingMakesDisks && EachDisk())) {
        std::optional<platform::Volume> volume;
        m_questions.QueryVolumes(
            [&] { volume = platform::MountedVolumes::Holding(platform::CanonicalPath(folder)); });
        if (!volume || !volume->removable) {
            return std::nullopt;
        }
    }
    if (!m_questions.BlocksLargerThanClusters(folder, space->blockSize)) {
        return Ending(PackStop::CancelledAtFirstDisk);
    }
    return std::nullopt;
}

PackRun::Step PackRun::PackPieces() {
    for (;;) {
        const EngineResult packed =
            m_questions.RunStep([this] { return m_engine.PackNextPiece(); });
        m_questions.AfterStep();
        if (packed == EngineResult::Finished) {
            PieceDone(true);
            return std::nullopt;
        }
        if (Step ended = AfterPiece(packed)) {
            return ended;
        }
    }
}

void PackRun::PieceDone(bool last) {
    m_piecePaths.push_back(m_engine.PackPiecePath(m_engine.m_nPieceCount));
    if (m_engine.m_nPieceCount == 1) {
        // Disk 1 is known by its piece: the description may come back to it.
        const std::string folder = m_engine.CurrentPackDir();
        m_questions.QueryVolumes([this, &folder] { m_disk1.RememberPlace(folder); });
    }
    m_questions.PieceWritten(m_engine.m_nPieceCount, last);
}

PackRun::Step PackRun::AfterPiece(EngineResult packed) {
    const std::uint32_t next = m_engine.m_nPieceCount + 1;
    switch (packed) {
    case EngineResult::NextPiece:
        PieceDone(false);
        // The user takes the disk out right after the question: what was
        // written must be on it by then.
        if (EachDisk()) {
            const Flushed flushed = m_questions.Flush(m_engine.PackPiecePath(next - 1));
            if (flushed != Flushed::Yes) {
                PackEnding ending = Ending(PackStop::StoppedAtFlush);
                ending.flushed = flushed;
                return ending;
            }
            if (!AskForDisk(DiskRequest::Blank, next, m_place)) {
                return Ending(PackStop::CancelledAtDisk);
            }
        }
        return std::nullopt;
    case EngineResult::NoRoom:
        return AfterNoRoom();
    case EngineResult::DiskFull:
        // With prompting only: the partial piece is gone, the source back at
        // its start; the piece is written whole on another disk.
        m_questions.DiskFull(next, m_engine.CurrentPackDir());
        if (!AskForDisk(DiskRequest::Blank, next, m_place)) {
            return Ending(PackStop::CancelledAfterFullDisk);
        }
        return std::nullopt;
    case EngineResult::OverwritesSource:
    case EngineResult::DescriptionIsPiece:
        return AnotherFolder(packed);
    case EngineResult::ReplacesFile:
        return AfterReplacesFile();
    case EngineResult::Stopped:
        // Asked to stop while a piece was written: it is given up, as at a
        // Cancel; the pieces written before it stay.
        return Ending(PackStop::Stopped, packed);
    default:
        return Ending(PackStop::Failed, packed);
    }
}

PackRun::Step PackRun::AfterNoRoom() {
    const bool eachDisk = EachDisk();
    RoomQuestion question{m_engine.m_nPieceCount + 1, eachDisk,
                          m_engine.m_strFailurePath,  m_engine.m_nFreeBytes,
                          m_engine.m_nNeededBytes,    m_engine.m_nFreeFiles,
                          m_engine.m_nNeededFiles};
    DiskPlace place;
    if (eachDisk) {
        const std::string here = m_engine.CurrentPackDir();
        m_questions.QueryVolumes([&place, &here] { place.Remember(here); });
    }
    switch (m_questions.AfterNoRoom(question)) {
    case RoomAnswer::WriteAnyway:
        m_engine.m_bIgnoreFreeSpace = 1;
        return std::nullopt;
    case RoomAnswer::AnotherDisk:
        if (eachDisk) {
            NewDisk({}, true);
            if (auto folder = FindDisk(place, question.piece, DiskRequest::Blank)) {
                GoTo(*folder);
                return std::nullopt;
            }
        }
        return Ending(PackStop::CancelledAtNoRoom);
    case RoomAnswer::NoAnswer:
        return Ending(PackStop::NoAnswerAtNoRoom);
    default:
        return Ending(PackStop::CancelledAtNoRoom);
    }
}

PackRun::Step PackRun::AnotherFolder(EngineResult packed) {
    // Only at a folder found for the next piece: nothing was written there.
    if (!EachDisk()) {
        return Ending(PackStop::Failed, packed);
    }
    FolderQuestion question;
    question.reason = packed == EngineResult::OverwritesSource
                          ? FolderReason::WouldReplaceSource
                          : FolderReason::WouldReplaceDescription;
    question.piece = m_engine.m_nPieceCount + 1;
    question.disk = DiskRequest::Blank;
    question.folder = m_engine.CurrentPackDir();
    question.path = m_engine.PackPiecePath(question.piece);
    const std::optional<std::string> folder = m_questions.ChooseFolder(question);
    if (!folder) {
        return Ending(PackStop::CancelledAtFolder);
    }
    m_engine.m_strNextPackDir = *folder;
    return std::nullopt;
}

PackRun::Step PackRun::AfterReplacesFile() {
    const std::string path = m_engine.m_strFailurePath;
    // Refused before the first piece: one there now appeared since.
    if (m_manner.refuseFilesInTheWay && !EachDisk()) {
        return Ending(PackStop::Failed, EngineResult::ReplacesFile);
    }
    if (m_questions.ReplaceFile(path, KindOf(path), false)) {
        m_engine.m_bReplaceExisting = 1; // Yes covers the rest of this disk
        return std::nullopt;
    }
    // What this run wrote goes; the files in the way stay as they are.
    PackEnding ending = Ending(PackStop::CancelledAtReplace);
    m_engine.RemoveWrittenPieces();
    ending.path = path;
    return ending;
}

bool PackRun::AskForDisk(DiskRequest disk, std::uint32_t number, DiskPlace& place) {
    NewDisk({}, true);
    const std::string folder = m_engine.CurrentPackDir();
    m_questions.QueryVolumes([&place, &folder] { place.Remember(folder); });
    if (!m_questions.InsertDisk(disk, number)) {
        return false;
    }
    const std::optional<std::string> found = FindDisk(place, number, disk);
    if (!found) {
        return false;
    }
    GoTo(*found);
    return true;
}

void PackRun::GoTo(const std::string& folder) {
    if (folder != m_engine.CurrentPackDir()) {
        m_engine.m_strNextPackDir = folder;
    }
}

std::optional<std::string> PackRun::FindDisk(const DiskPlace& place, std::uint32_t number,
                                             DiskRequest disk) {
    DiskPlace::Found found;
    m_questions.QueryVolumes([&place, &found] { found = place.Find(); });
    if (found.finding == DiskPlace::Finding::Same) {
        return found.folder;
    }
    FolderQuestion question;
    question.reason = found.finding == DiskPlace::Finding::Propose ? FolderReason::JustMounted
                                                                   : FolderReason::NotThere;
    question.piece = number;
    question.disk = disk;
    question.folder = place.Folder();
    question.why = found.why;
    question.proposed = found.folder;
    question.volume = found.volume;
    std::optional<std::string> folder = m_questions.ChooseFolder(question);
    if (folder) {
        NewDisk(*folder, false);
    }
    return folder;
}

void PackRun::NewDisk(const std::string& folder, bool always) {
    if (always ? m_manner.replaceAskedOnEveryDisk
               : !m_manner.replaceAskedOnEveryDisk &&
                     !platform::IsSameFile(folder, m_engine.CurrentPackDir())) {
        m_engine.m_bReplaceExisting = m_manner.replaceAgreed;
        m_engine.m_bTakePar2Sums = m_recoveryCount != 0;
    }
}

PackFile PackRun::KindOf(const std::string& path) const {
    if (path == m_engine.m_strDescriptionPath) {
        return PackFile::Description;
    }
    return path == ChecksumFile::PathFor(m_engine.m_strDescriptionPath) ? PackFile::ChecksumFile
                                                                        : PackFile::Piece;
}

PackRun::Step PackRun::FlushLastPiece() {
    if (!EachDisk()) {
        return std::nullopt;
    }
    const Flushed flushed = m_questions.Flush(m_engine.PackPiecePath(m_engine.m_nPieceCount));
    if (flushed == Flushed::Yes) {
        return std::nullopt;
    }
    PackEnding ending = Ending(PackStop::StoppedBeforeDescription);
    ending.flushed = flushed;
    return ending;
}

PackRun::Step PackRun::DescriptionDisk() {
    if (!EachDisk()) {
        return std::nullopt;
    }
    NewDisk({}, true);
    const bool disk1 = m_engine.m_bIncludeDescription == 1;
    const DiskRequest disk = disk1 ? DiskRequest::Disk1Again : DiskRequest::DescriptionBlank;
    // Disk 1 is known by its piece; a blank disk goes where the last piece went.
    DiskPlace place = disk1 ? m_disk1 : DiskPlace();
    const std::string last = m_engine.CurrentPackDir();
    m_questions.QueryVolumes([&place, &last, disk1] {
        if (disk1) {
            place.WatchFromNow();
        } else {
            place.Remember(last);
        }
    });
    std::optional<std::string> folder;
    if (m_questions.InsertDisk(disk, 0)) {
        folder = AwayFromSource(FindDisk(place, 0, disk), disk);
    }
    if (!folder) {
        return Ending(PackStop::CancelledAtDescriptionDisk);
    }
    // Written where its disk is now; named as given when that is where it was.
    if (!platform::IsSameFile(*folder, platform::FolderOf(m_engine.m_strDescriptionPath))) {
        m_engine.m_strNextPackDir = *folder;
    }
    return std::nullopt;
}

std::optional<std::string> PackRun::AwayFromSource(std::optional<std::string> folder,
                                                   DiskRequest disk) {
    while (folder) {
        const std::string path =
            platform::JoinPath(*folder, platform::FileNameOf(m_engine.m_strDescriptionPath));
        if (!platform::MightBeSameFile(path, m_engine.m_strSourcePath)) {
            return folder;
        }
        FolderQuestion question;
        question.reason = FolderReason::WouldReplaceSource;
        question.piece = 0;
        question.disk = disk;
        question.folder = *folder;
        question.path = path;
        folder = m_questions.ChooseFolder(question);
        if (folder) {
            NewDisk(*folder, false);
        }
    }
    return folder;
}

PackRun::Step PackRun::WriteDescription() {
    EngineResult written = m_questions.RunStep([this] { return m_engine.WriteDescription(); });
    m_questions.AfterStep();
    for (;;) {
        if (written == EngineResult::Ok) {
            return std::nullopt;
        }
        if (written == EngineResult::ReplacesFile &&
            !(m_manner.refuseFilesInTheWay && !EachDisk())) {
            // An earlier archive's description or checksum file on this disk.
            const std::string path = m_engine.m_strFailurePath;
            if (!m_questions.ReplaceFile(path, KindOf(path), true)) {
                PackEnding ending = Ending(PackStop::CancelledAtDescriptionReplace);
                ending.path = path;
                return ending;
            }
            m_engine.m_bReplaceExisting = 1;
        } else if (written == EngineResult::DiskFull) {
            if (Step ended = DescriptionToAnotherDisk()) {
                return ended;
            }
        } else {
            return Ending(PackStop::DescriptionFailed, written);
        }
        written = m_questions.RunStep([this] { return m_engine.WriteDescription(); });
    }
}

PackRun::Step PackRun::DescriptionToAnotherDisk() {
    // No room (or no disk) for the description or the checksum file: neither
    // is left there, and both go together onto another disk.
    if (!EachDisk()) {
        return Ending(PackStop::DescriptionNoRoom, EngineResult::DiskFull);
    }
    m_questions.DescriptionDiskFull();
    DiskPlace place;
    const std::string folder = platform::FolderOf(m_engine.m_strFailurePath);
    m_questions.QueryVolumes([&place, &folder] { place.Remember(folder); });
    NewDisk({}, true);
    std::optional<std::string> found;
    if (m_questions.InsertDisk(DiskRequest::DescriptionBlank, 0)) {
        found = AwayFromSource(FindDisk(place, 0, DiskRequest::DescriptionBlank),
                               DiskRequest::DescriptionBlank);
    }
    if (!found) {
        return Ending(PackStop::CancelledAtDescriptionDisk);
    }
    m_engine.m_strNextPackDir = *found;
    return std::nullopt;
}

PackRun::Step PackRun::FlushDescription() {
    if (!EachDisk()) {
        return std::nullopt;
    }
    // The archive is complete: a stop asked for meanwhile changes nothing.
    std::vector<std::string> paths = {m_engine.m_strDescriptionPath};
    if (m_engine.m_bWriteChecksums == 1) {
        paths.push_back(ChecksumFile::PathFor(m_engine.m_strDescriptionPath));
    }
    try {
        for (const std::string& path : paths) {
            if (m_questions.Flush(path) == Flushed::Failed) {
                PackEnding ending = Ending(PackStop::DescriptionUnflushed);
                ending.flushed = Flushed::Failed;
                return ending;
            }
        }
    } catch (const platform::FileError& error) {
        PackEnding ending = Ending(PackStop::DescriptionUnflushed);
        ending.path = error.Path();
        ending.reason = error.Reason();
        return ending;
    }
    return std::nullopt;
}

} // namespace engine
