#pragma once

#include "cli/Options.h"
#include "cli/PackReport.h"
#include "engine/PackQuestions.h"

#include <cstddef>
#include <optional>
#include <string>

class CArchiveEngine;
class Console;

// A pack run's questions on the terminal and its reports on standard error;
// every step runs in place.
class PackPrompts : public engine::PackQuestions {
public:
    PackPrompts(const Options& options, Console& console, CArchiveEngine& engine,
                PackReport& report);

    // The exit status of the run, once it has ended.
    int Status() const { return m_status; }

    EngineResult RunStep(const std::function<EngineResult()>& work) override;
    void QueryVolumes(const std::function<void()>& work) override;
    engine::Flushed Flush(const std::string& path) override;
    bool InsertDisk(engine::DiskRequest disk, std::uint32_t number) override;
    std::optional<std::string> ChooseFolder(const engine::FolderQuestion& question) override;
    bool ReplaceFile(const std::string& path, engine::PackFile kind, bool allPieces) override;
    engine::RoomAnswer AfterNoRoom(const engine::RoomQuestion& question) override;
    bool BlocksLargerThanClusters(const std::string& folder, std::uint64_t blockSize) override;
    void PiecesStarting() override;
    void AfterStep() override;
    void PieceWritten(std::uint32_t number, bool last) override;
    void DiskFull(std::uint32_t number, const std::string& folder) override;
    void DescriptionDiskFull() override;
    void Ended(const engine::PackEnding& ending) override;

private:
    // Asks for a folder; Enter takes proposal when there is one.
    std::optional<std::string> AskFolder(const std::string& intro, const std::string& proposal,
                                         const std::string& disk);

    const Options& m_options;
    Console& m_console;
    CArchiveEngine& m_engine;
    PackReport& m_report;
    std::string m_roomSaid;          // the last question about room, as asked
    bool m_allPieces = false;        // the last piece is written
    std::size_t m_leftoversSaid = 0; // of the engine's m_removedLeftovers
    int m_status = 0;
};
