#pragma once

#include "engine/DiskPlace.h"
#include "engine/PackQuestions.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CArchiveEngine;

namespace engine {

// One pack run: drives the engine from BeginPack through its pieces to the
// description, and decides at each result what is asked, what goes on and how
// the run ends. The front end sets the engine's parameters before, answers
// the questions and words the end (PackQuestions); the engine holds what the
// run wrote.
class PackRun {
public:
    PackRun(CArchiveEngine& engine, PackQuestions& questions, PackManner manner = {});

    // The whole run; Ended has been told how it ended before this returns.
    PackEnding Run();
    // Before Run: after the description, count recovery volumes of the
    // pieces (1 to 3; 0, none), each on a disk of its own with the
    // description and the checksum file beside it, and the set's index
    // beside the description; made from the source read again within
    // memoryLimit bytes. The caller has chosen the piece size and the room
    // beside piece 1 (firstReserve) by the recovery layout.
    void SetRecovery(std::size_t count, std::uint64_t firstReserve, std::uint64_t memoryLimit);

private:
    // nullopt: the run goes on; else how it ended.
    using Step = std::optional<PackEnding>;

    PackEnding Steps();
    Step Begin();
    Step WarnAboutBlockSize();
    Step PackPieces();
    // What the run does after PackNextPiece returned packed (not Finished).
    Step AfterPiece(EngineResult packed);
    Step AfterNoRoom();
    Step AnotherFolder(EngineResult packed);
    Step AfterReplacesFile();
    void PieceDone(bool last);

    // The phases after the last piece, in the order of ClosingSteps.
    Step FlushLastPiece();
    Step DescriptionDisk();
    Step WriteDescription();
    Step DescriptionToAnotherDisk();
    Step FlushDescription();
    // After the description: the recovery set (PackRecoveryDisks.cpp).
    Step RecoveryDisks();
    // Its steps: the set made from the source read again (written: the
    // index, then each volume); volume r and the files beside it put on
    // recovery disk r, found after last (folder: where it is).
    Step MakeRecoverySet(std::vector<std::string>& written);
    Step PutOnRecoveryDisk(std::uint32_t r, const std::string& volume, const std::string& last,
                           std::string& folder);
    // Copies the file at from to folder under its name, flushed; false when
    // the copy could not take its name (FileError for a read or write).
    bool CopyOnto(const std::string& from, const std::string& folder);

    // Asks for the disk of piece number and finds where it is, for the
    // engine; false when the user cancelled.
    bool AskForDisk(DiskRequest disk, std::uint32_t number, DiskPlace& place);
    // After a disk question: the folder place's rule gives, or the one the
    // user chooses; nullopt when the user cancelled.
    std::optional<std::string> FindDisk(const DiskPlace& place, std::uint32_t number,
                                        DiskRequest disk);
    // The description's folder, asked again while the description would replace the source.
    std::optional<std::string> AwayFromSource(std::optional<std::string> folder, DiskRequest disk);
    // A disk is put in (always), or found at folder after a question: what
    // is in the way there is asked about again.
    void NewDisk(const std::string& folder, bool always);
    // The next piece goes to folder, when that is not where the pieces go now.
    void GoTo(const std::string& folder);
    PackFile KindOf(const std::string& path) const;
    PackEnding Ending(PackStop stop, EngineResult result = {}) const;
    bool EachDisk() const;

    CArchiveEngine& m_engine;
    PackQuestions& m_questions;
    const PackManner m_manner;
    std::vector<std::string> m_piecePaths;
    DiskPlace m_disk1; // where piece 1 went, and on which disk
    DiskPlace m_place; // where the last disk question was asked
    bool m_allPieces = false;
    std::size_t m_recoveryCount = 0;
    std::uint64_t m_recoveryReserve = 0;
    std::uint64_t m_recoveryMemory = 0;
    std::optional<platform::FileIdentity> m_sourceIdentity; // when BeginPack opened it
    std::vector<std::string> m_recoveryFiles;               // the set's files written
};

} // namespace engine
