// The unpack and verify runs: the order in which they look for a piece, what
// they ask and report, and what they leave when they do not finish.
#include "engine/UnpackRun.h"
#include "engine/VerifyRun.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "tests/engine/EngineTest.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>

using engine::PieceTrouble;
using engine::UnpackAnswer;
using testing_support::PatternBytes;

namespace {

// Answers from a script, in order, and a line for each question and report.
class ScriptedAnswers : public engine::UnpackQuestions {
public:
    EngineResult Join(const std::function<EngineResult()>& step) override { return step(); }
    UnpackAnswer JoinUnchecked(const engine::ChecksumVerdict& verdict) override {
        return Answer("unusable " + verdict.reason);
    }
    UnpackAnswer JoinDespiteLength(const engine::PieceProblem& problem) override {
        return Answer("length " + problem.name);
    }
    UnpackAnswer OutputTakesPieceName(const engine::PieceProblem& problem) override {
        return Answer("takes name " + problem.name);
    }
    UnpackAnswer TakeSeenCopy(const engine::PieceProblem& problem) override {
        return Answer("seen " + problem.name);
    }
    UnpackAnswer WhereIsPiece(const engine::PieceProblem& problem, std::string& folder) override {
        where.push_back(problem);
        const UnpackAnswer answer = Answer("where " + problem.name);
        folder = folders.empty() ? std::string() : folders.front();
        if (!folders.empty()) {
            folders.pop_front();
        }
        return answer;
    }
    void Progress(bool stepped) override {
        if (stepped) {
            ++steps;
        }
    }
    void PieceTroubled(const engine::PieceProblem& problem) override {
        troubles.emplace_back(problem.trouble, problem.path);
        if (onTrouble) {
            onTrouble();
        }
    }
    void JoinedInPlace(const std::string& path) override { log.push_back("in place " + path); }
    void Sighted(const engine::PieceProblem&, const PieceSighting&, bool) override {}
    void Failed(const engine::UnpackFailure& failure) override {
        log.push_back("failed " + std::to_string(static_cast<int>(failure.result)) +
                      (failure.atBegin ? " at begin" : ""));
    }

    std::deque<UnpackAnswer> answers;
    std::deque<std::string> folders; // for WhereIsPiece's Go
    std::vector<std::string> log;
    std::vector<std::pair<PieceTrouble, std::string>> troubles;
    std::vector<engine::PieceProblem> where;
    int steps = 0;
    std::function<void()> onTrouble; // what the disk holds while the user is asked

private:
    UnpackAnswer Answer(const std::string& question) {
        log.push_back(question);
        if (answers.empty()) {
            ADD_FAILURE() << "not scripted: " << question;
            return UnpackAnswer::Cancel;
        }
        const UnpackAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class VerifyLog : public engine::VerifyReports {
public:
    void Progress(std::uint32_t, std::uint64_t) override {}
    void Checked(const engine::PieceFinding& finding) override { findings.push_back(finding); }
    std::vector<engine::PieceFinding> findings;
};

using Troubles = std::vector<std::pair<PieceTrouble, std::string>>;

} // namespace

class UnpackRunTest : public EngineTest {
protected:
    static constexpr std::uint32_t kPiece = 4096;

    // photos.vsk with three pieces of data.bin (the last a half), with or
    // without a checksum file; the reader has it open.
    void Pack(bool checksums) {
        m_source = PatternBytes(2 * kPiece + kPiece / 2, 7);
        Write("data.bin", m_source);
        m_engine.m_bWriteChecksums = checksums ? 1 : 0;
        m_engine.m_bIncludeDescription = 0;
        ASSERT_EQ(BeginPackInto("data.bin", kPiece), EngineResult::Ok);
        ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
        m_reader.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(m_reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    }
    // A file in a folder of the test's, as the runs name it.
    std::string In(const std::string& folder, const std::string& name) const {
        return platform::JoinPath(At(folder), name);
    }
    void MoveTo(const std::string& name, const std::string& folder) {
        if (!Exists(folder)) {
            MakeFolder(folder);
        }
        std::filesystem::rename(testing_support::PathOf(At(name)),
                                testing_support::PathOf(In(folder, name)));
    }
    engine::UnpackRun::Outcome
    Unpack(std::vector<std::string> fromDirs = {},
           engine::UnpackRun::Volumes volumes = engine::UnpackRun::Volumes::SightWhenAsking) {
        engine::UnpackRun run(m_reader, m_answers, {At("out.bin"), false, fromDirs, volumes});
        const engine::UnpackRun::Outcome outcome = run.Run();
        m_checked = run.WhatWasChecked();
        return outcome;
    }

    CArchiveEngine m_reader;
    ScriptedAnswers m_answers;
    std::string m_source;
    engine::UnpackRun::Checked m_checked = engine::UnpackRun::Checked::NoChecksumFile;
};

TEST_F(UnpackRunTest, AMissingPieceIsLookedForInTheFoldersGivenThenAskedForAndJoinedInPlace) {
    Pack(true);
    MoveTo("photos.002", "good");
    // A copy of the same length that is not this archive's, in the first folder given.
    MakeFolder("other");
    std::string wrong = Read("good/photos.002");
    wrong[100] ^= 1;
    Write("other/photos.002", wrong);
    MakeFolder("empty");
    m_answers.answers = {UnpackAnswer::Go};
    m_answers.folders = {At("good")};

    EXPECT_EQ(Unpack({At("other"), At("empty")}), engine::UnpackRun::Outcome::Unpacked);
    EXPECT_EQ(Read("out.bin"), m_source);
    EXPECT_EQ(m_checked, engine::UnpackRun::Checked::AllPiecesMatch);
    EXPECT_EQ(m_answers.troubles, (Troubles{{PieceTrouble::Missing, At("photos.002")},
                                            {PieceTrouble::DoesNotMatch, In("other", "photos.002")},
                                            {PieceTrouble::Missing, In("empty", "photos.002")}}));
    ASSERT_EQ(m_answers.where.size(), 1u);
    const engine::PieceProblem& asked = m_answers.where[0];
    EXPECT_EQ(asked.index, 1u);
    EXPECT_EQ(asked.search.looked,
              (std::vector<std::string>{m_dir.Path(), At("other"), At("empty")}));
    EXPECT_TRUE(asked.search.damagedCopy);
    EXPECT_FALSE(asked.search.unreadableCopy);
    EXPECT_EQ(m_answers.log, (std::vector<std::string>{"where photos.002",
                                                       "in place " + In("good", "photos.002")}));
    EXPECT_EQ(m_answers.steps, 3); // each piece once, the first included
}

TEST_F(UnpackRunTest, ACancelOrAFailureLeavesNoOutputAndNoTemporary) {
    const std::vector<std::string> archive = {"data.bin", "photos.001", "photos.003", "photos.vsk",
                                              "photos.vsk.sha256"};
    struct Case {
        UnpackAnswer answer;
        engine::UnpackRun::Outcome outcome;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {UnpackAnswer::Cancel, engine::UnpackRun::Outcome::Cancelled, {"where photos.002"}},
        // The command line cannot ask: OpenFailed says nobody could tell where it is.
        {UnpackAnswer::Fail, engine::UnpackRun::Outcome::Failed, {"where photos.002", "failed 2"}},
    };
    Pack(true);
    std::filesystem::remove(At("photos.002"));
    for (const Case& c : cases) {
        m_answers = ScriptedAnswers();
        m_answers.answers = {c.answer};
        EXPECT_EQ(Unpack(), c.outcome);
        EXPECT_EQ(m_answers.log, c.log);
        EXPECT_EQ(Listing(), archive); // the piece joined went with the temporary
    }
}

// Verifying into a file, the next piece is joined while a piece's hash is
// finished: a damaged piece is then found with the next one already in the
// output. It is reported as it always was, before anything the next piece
// meets, with the output cut back to where the damaged piece began, not
// under its name, and a good copy joined in its place.
TEST_F(UnpackRunTest, ADamagedPieceFoundWithTheNextJoinedIsCutBackAndAskedForFirst) {
    struct Case {
        const char* damaged;
        const char* next;   // what the piece after it is: "good", "missing" or "cut"
        std::size_t before; // the bytes of the pieces before the damaged one
    };
    const Case cases[] = {
        {"photos.001", "good", 0},
        {"photos.002", "good", kPiece},
        {"photos.002", "missing", kPiece},
        {"photos.002", "cut", kPiece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damaged) + ", next " + c.next);
        for (const auto& entry :
             std::filesystem::directory_iterator(testing_support::PathOf(m_dir.Path()))) {
            std::filesystem::remove_all(entry.path());
        }
        Pack(true);
        MakeFolder("good");
        for (const char* name : {"photos.001", "photos.002", "photos.003"}) {
            Write(std::string("good/") + name, Read(name));
        }
        std::string damaged = Read(c.damaged);
        damaged[kPiece / 4] ^= 0x10; // the same length: only the checksum tells
        Write(c.damaged, damaged);
        if (std::string(c.next) == "missing") {
            std::filesystem::remove(At("photos.003"));
        } else if (std::string(c.next) == "cut") {
            SetLength("photos.003", kPiece + 1); // longer than the second
        }
        const std::vector<std::string> before = Listing();
        std::vector<std::string> heldAtQuestion;
        std::string joinedAtQuestion;
        m_answers = ScriptedAnswers();
        m_answers.onTrouble = [&] {
            if (!heldAtQuestion.empty()) {
                return;
            }
            heldAtQuestion = Listing();
            for (const std::string& name : heldAtQuestion) {
                if (std::find(before.begin(), before.end(), name) == before.end()) {
                    // The temporary the output is joined in, read as the
                    // engine lets others read it while it writes (on Windows
                    // its handle allows reading only to those that share delete).
                    platform::File joined;
                    ASSERT_TRUE(joined.Open(At(name)));
                    char buffer[4096];
                    while (std::size_t n = joined.Read(buffer, sizeof buffer)) {
                        joinedAtQuestion.append(buffer, n);
                    }
                }
            }
        };
        const bool goodNext = std::string(c.next) == "good";
        // The good copy of the damaged piece; then, for a next piece in
        // trouble, Cancel to the question about it.
        m_answers.answers = {UnpackAnswer::Go, UnpackAnswer::Cancel};
        m_answers.folders = {At("good")};
        const engine::UnpackRun::Outcome outcome = Unpack();

        ASSERT_FALSE(m_answers.troubles.empty());
        EXPECT_EQ(m_answers.troubles[0], std::make_pair(PieceTrouble::DoesNotMatch, At(c.damaged)));
        EXPECT_EQ(heldAtQuestion.size(), before.size() + 1); // the temporary alone, no out.bin
        EXPECT_EQ(std::find(heldAtQuestion.begin(), heldAtQuestion.end(), "out.bin"),
                  heldAtQuestion.end());
        EXPECT_EQ(joinedAtQuestion, m_source.substr(0, c.before));
        ASSERT_FALSE(m_answers.log.empty());
        EXPECT_EQ(m_answers.log[0], std::string("where ") + c.damaged);
        if (goodNext) {
            EXPECT_EQ(outcome, engine::UnpackRun::Outcome::Unpacked);
            EXPECT_EQ(Read("out.bin"), m_source);
            EXPECT_EQ(m_answers.log,
                      (std::vector<std::string>{std::string("where ") + c.damaged,
                                                "in place " + In("good", c.damaged)}));
            EXPECT_EQ(m_answers.steps, 3);
        } else {
            // The good copy is taken; the next piece's trouble comes after it.
            EXPECT_EQ(outcome, engine::UnpackRun::Outcome::Cancelled);
            EXPECT_EQ(m_answers.log[1], "in place " + In("good", c.damaged));
            // A length that does not fit is damage where a checksum file says what it must be.
            EXPECT_EQ(m_answers.log[2], "where photos.003");
            ASSERT_EQ(m_answers.troubles.size(), 2u);
            EXPECT_EQ(m_answers.troubles[1],
                      std::make_pair(std::string(c.next) == "cut" ? PieceTrouble::WrongLength
                                                                  : PieceTrouble::Missing,
                                     At("photos.003")));
            EXPECT_EQ(Listing(), before); // no output, no temporary
        }
    }
}

TEST_F(UnpackRunTest, AnUnusableChecksumFileIsSetAsideOnlyWhenTheAnswerSaysSo) {
    Pack(true);
    Write("photos.vsk.sha256", "not a checksum line\n");
    m_answers.answers = {UnpackAnswer::Fail};
    EXPECT_EQ(Unpack(), engine::UnpackRun::Outcome::Failed);
    EXPECT_FALSE(Exists("out.bin"));
    EXPECT_EQ(m_answers.log.back(), "failed 31 at begin");

    m_answers = ScriptedAnswers();
    m_answers.answers = {UnpackAnswer::Go};
    EXPECT_EQ(Unpack(), engine::UnpackRun::Outcome::Unpacked);
    EXPECT_EQ(Read("out.bin"), m_source);
    EXPECT_EQ(m_checked, engine::UnpackRun::Checked::UnusableSetAside);
    EXPECT_EQ(m_reader.m_bJoinUnchecked, 1);
}

TEST_F(UnpackRunTest, APieceOfTheWrongLengthIsJoinedForOneAnswerOnly) {
    Pack(false);
    SetLength("photos.002", 1000); // shorter than the first; the last is then longer than it
    m_answers.answers = {UnpackAnswer::Go, UnpackAnswer::Cancel};
    // Piece 2 is taken as it is; piece 3 is then too long, and the run is cancelled there.
    EXPECT_EQ(Unpack(), engine::UnpackRun::Outcome::Cancelled);
    EXPECT_EQ(m_answers.log, (std::vector<std::string>{"length photos.002", "length photos.003"}));
    EXPECT_EQ(m_reader.m_pieceTrouble, PieceTrouble::WrongLength);
    EXPECT_EQ(m_reader.m_bIgnoreLengths, 0);
    EXPECT_FALSE(Exists("out.bin"));
}

TEST_F(UnpackRunTest, VerifyJudgesEachCopyAndTakesTheFirstGoodOne) {
    Pack(true);
    // Piece 2: damaged beside the description, good in a folder given.
    MoveTo("photos.002", "good");
    std::string wrong = Read("good/photos.002");
    wrong[0] ^= 1;
    Write("photos.002", wrong);
    // Piece 3: longer than the second, and nowhere else.
    SetLength("photos.003", kPiece + 1);
    VerifyLog log;
    engine::VerifyRun run(m_reader, log, {{At("good")}, false, 65536});
    ASSERT_EQ(run.Begin(), EngineResult::Ok);
    EXPECT_TRUE(run.Verifying());
    EXPECT_EQ(run.Run(), (std::vector<PieceTrouble>{PieceTrouble::None, PieceTrouble::None,
                                                    PieceTrouble::WrongLength}));
    ASSERT_EQ(log.findings.size(), 3u);
    const engine::PieceFinding& second = log.findings[1];
    EXPECT_EQ(second.goodPath, In("good", "photos.002"));
    EXPECT_EQ(second.goodPlace, 1u);
    ASSERT_EQ(second.badCopies.size(), 1u);
    EXPECT_EQ(second.badCopies[0].trouble, PieceTrouble::DoesNotMatch);
    const engine::PieceFinding& third = log.findings[2];
    ASSERT_EQ(third.badCopies.size(), 1u);
    EXPECT_EQ(third.badCopies[0].judged, CArchiveEngine::PieceLength::LongerThanSecond);
    EXPECT_EQ(third.badCopies[0].length, kPiece + 1);
    EXPECT_EQ(third.badCopies[0].second, std::optional<std::uint64_t>(kPiece));
    EXPECT_EQ(run.WholeFile(), engine::VerifyRun::Whole::NotChecked);
}
