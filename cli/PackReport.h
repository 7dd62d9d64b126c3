#pragma once

#include "cli/Options.h"
#include "engine/PackQuestions.h"

#include <string>

class CArchiveEngine;
class Console;

// How a pack run ended, in vesk-cli's words: the errors, what the run left,
// the closing text and the exit status.
class PackReport {
public:
    PackReport(const Options& options, Console& console, CArchiveEngine& engine);

    // Before the run: notes what lies at the description's names, so that
    // the end can say what of an earlier archive the run removed.
    void NoteEarlierArchive();
    // Says how the run ended; roomSaid: the last question about room, as it
    // was asked. Gives the exit status.
    int Ended(const engine::PackEnding& ending, const std::string& roomSaid);
    // "description", or "description or checksum file" with checksums.
    std::string DescriptionWords() const;

private:
    int Refuse(EngineResult result);
    int RefuseExisting(const CArchiveEngine::NameList& existing);
    int EndedAfterPieces(const engine::PackEnding& ending);
    // After a complete archive, at its recovery disks (PackRecoveryReport.cpp).
    int EndedAtRecovery(const engine::PackEnding& ending);
    int FailAt(EngineResult result);
    // Ends a run that did not finish: what is half written is removed, every file closed.
    int GiveUp(int status, const char* text);
    // Says what went wrong and what of the run is left, then gives up.
    int Fail(const std::string& text, const char* status);
    int CancelAtReplace(const std::string& path);
    // Says that the description or the checksum file (m_strFailurePath) could
    // not be written; created: say why it could not be created.
    int FailToWriteDescription(bool created = true);
    int DescriptionNoRoom();
    // What a run that stopped leaves: the pieces it completed, no description.
    std::string LeftBehind() const;
    // A sentence when the run removed the description (or the checksum file)
    // of the archive it replaces, and one for earlier pieces it removed before
    // writing over them.
    std::string EarlierDescriptionRemoved() const;
    std::string EarlierDescriptionOrChecksumsRemoved() const;
    std::string EarlierPiecesRemoved() const;
    // "no description file was written", with the checksum file with checksums.
    std::string NoDescriptionFile() const;
    std::string ChecksumPath() const;
    // The source as messages name it: "Standard input" for -.
    std::string SourceWords() const;
    void WarnAboutStrays();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine& m_engine;
    bool m_descriptionWasThere = false;
    bool m_checksumsWereThere = false;
    std::vector<std::string> m_piecePaths; // the pieces written, where they lie
};
