#pragma once

#include "engine/UnpackQuestions.h"

#include <string>
#include <vector>

class CArchiveEngine;
class CVeskView;

// The window's answers to an unpack run: its boxes, the next-disk dialog and
// the progress bar; each step that moves data runs as a background step.
class CUnpackAnswers : public engine::UnpackQuestions {
public:
    CUnpackAnswers(CVeskView& view, const std::string& outputPath);

    EngineResult Join(const std::function<EngineResult()>& step) override;
    // The engine looks through the mount table and the removable volumes on a
    // worker: the window goes on meanwhile.
    PieceSighting Look(const std::function<PieceSighting()>& search) override;
    engine::UnpackAnswer JoinUnchecked(const engine::ChecksumVerdict&) override;
    engine::UnpackAnswer JoinDespiteLength(const engine::PieceProblem& problem) override;
    engine::UnpackAnswer OutputTakesPieceName(const engine::PieceProblem&) override {
        return engine::UnpackAnswer::Fail;
    }
    // The dialog proposes the copy seen instead.
    engine::UnpackAnswer TakeSeenCopy(const engine::PieceProblem&) override {
        return engine::UnpackAnswer::No;
    }
    engine::UnpackAnswer WhereIsPiece(const engine::PieceProblem& problem,
                                      std::string& folder) override;
    void Progress(bool stepped) override;
    void PieceTroubled(const engine::PieceProblem& problem) override;
    void JoinedInPlace(const std::string&) override {}
    void Sighted(const engine::PieceProblem&, const PieceSighting&, bool) override {}
    void Failed(const engine::UnpackFailure& failure) override;
    // The next-disk dialog again, for the recovery volumes.
    engine::UnpackAnswer WhereIsRecovery(const engine::RecoveryProblem& problem,
                                         std::string& folder) override;
    void RebuildFailed(const std::string& why) override;
    void Rebuilding(const std::vector<std::string>& lost, const std::string& output) override;

private:
    CVeskView& m_view;
    CArchiveEngine& m_engine;
    std::string m_outputPath;
    bool m_earlier;
};
