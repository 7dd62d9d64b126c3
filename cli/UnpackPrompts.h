#pragma once

#include "cli/Options.h"
#include "engine/UnpackQuestions.h"

#include <optional>
#include <string>

class CArchiveEngine;
class Console;

// vesk-cli's answers to an unpack run: its prompts on a terminal (the
// next-disk question, a copy seen on a removable disk), and its messages for
// each piece in trouble and each way a run ends. Every step runs in place.
class UnpackPrompts : public engine::UnpackQuestions {
public:
    UnpackPrompts(const Options& options, Console& console, CArchiveEngine& engine)
        : m_options(options), m_console(console), m_engine(engine) {}

    EngineResult Join(const std::function<EngineResult()>& step) override { return step(); }
    engine::UnpackAnswer JoinUnchecked(const engine::ChecksumVerdict&) override {
        return engine::UnpackAnswer::Fail; // --no-verify says it beforehand
    }
    engine::UnpackAnswer JoinDespiteLength(const engine::PieceProblem&) override {
        return engine::UnpackAnswer::Fail; // --ignore-lengths says it beforehand
    }
    engine::UnpackAnswer OutputTakesPieceName(const engine::PieceProblem& problem) override;
    engine::UnpackAnswer TakeSeenCopy(const engine::PieceProblem& problem) override;
    engine::UnpackAnswer WhereIsPiece(const engine::PieceProblem& problem,
                                      std::string& folder) override;
    void Begun() override;
    void Progress(bool stepped) override;
    void PieceTroubled(const engine::PieceProblem& problem) override;
    void JoinedInPlace(const std::string& path) override;
    void Sighted(const engine::PieceProblem& problem, const PieceSighting& sighting,
                 bool asReplacement) override;
    void Failed(const engine::UnpackFailure& failure) override;
    // About recovery data (UnpackRecoveryPrompts.cpp).
    engine::UnpackAnswer WhereIsRecovery(const engine::RecoveryProblem& problem,
                                         std::string& folder) override;
    void RebuildFailed(const std::string& why) override;
    void Rebuilding(const std::vector<std::string>& lost, const std::string& output) override;

    // What a run that stopped leaves behind: nothing new, or bytes on
    // standard output. writeFailed: the failure was a write to standard output.
    std::string LeftBehind(bool writeFailed = false) const;
    // Ends a run that did not finish: the output's temporary is removed.
    int GiveUp(int status, const char* text);
    // Says what went wrong and what the run leaves.
    void Say(const std::string& text);
    // Say, then give up.
    int Fail(const std::string& text);
    // Says why the run cannot go on after result, and what it leaves.
    // The failures not about one piece (UnpackFailures.cpp).
    void SayFailure(EngineResult result);
    // The checksum file beside the description, as the user named the description.
    std::string ChecksumPath() const;

    // Set by the command before the run.
    bool m_toStandardOutput = false;
    std::string m_output;
    bool m_outputWasThere = false;
    std::string m_proposedDir; // what the next-disk question offers

private:
    bool CanAsk() const;
    // The next-disk question; on a terminal it watches for a disk put in
    // meanwhile that holds the piece, and proposes its folder.
    std::optional<std::string> AskForNextDisk(const engine::PieceProblem& problem);
    // After PieceDamaged: which copy is damaged, and how.
    std::string DamageText(const engine::PieceProblem& problem) const;
    // A missing piece that no folder given and no question could find.
    void SayNotFound(const engine::PieceProblem& problem);
    void SayDamagedOnStandardOutput(const engine::PieceProblem& problem);
    void SayJoinedFileDamaged();

    const Options& m_options;
    Console& m_console;
    CArchiveEngine& m_engine;
    std::size_t m_leftoversSaid = 0; // of the engine's m_removedLeftovers
};
