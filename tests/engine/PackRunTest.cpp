// The pack run's order of questions and its decisions, with a front end
// that answers from a script and notes every call.
#include "engine/PackRun.h"
#include "tests/engine/EngineTest.h"

#include <deque>

namespace {

using engine::DiskRequest;
using engine::PackStop;

// Plays the front end of a PackRun. Each question or event adds a line to calls, except
// QueryVolumes and AfterStep, which leave none, so the call lists a test expects must not name
// those two. Questions about disks and files in the way are answered from the two scripts below;
// the others have one fixed answer.
class ScriptedFrontEnd : public engine::PackQuestions {
public:
    // Does the work at once on the test's own thread. The note goes in before the work, so a
    // "step" stands ahead of the "piece" it leads to.
    EngineResult RunStep(const std::function<EngineResult()>& work) override {
        Note("step");
        return work();
    }
    void QueryVolumes(const std::function<void()>& work) override { work(); }
    // Flushes nothing itself; it only notes the file and, for the one named in stopAtFlushOf,
    // reports a stop asked for meanwhile.
    engine::Flushed Flush(const std::string& path) override {
        Note("flush " + NameOf(path));
        return NameOf(path) == stopAtFlushOf ? engine::Flushed::StopAsked : engine::Flushed::Yes;
    }
    // All three kinds of request draw on the same list, so an answer's place counts every disk
    // asked for: {true, true, true, false} puts in disks 1 to 3 and refuses the fourth request,
    // the description's. The number is noted for blank disks only.
    bool InsertDisk(DiskRequest disk, std::uint32_t number) override {
        Note(disk == DiskRequest::Blank        ? "disk " + std::to_string(number)
             : disk == DiskRequest::Disk1Again ? std::string("disk 1 again")
                                               : std::string("disk for the description"));
        return Answer(disks);
    }
    std::optional<std::string> ChooseFolder(const engine::FolderQuestion&) override {
        Note("folder");
        return std::nullopt;
    }
    bool ReplaceFile(const std::string& path, engine::PackFile, bool) override {
        Note("replace " + NameOf(path));
        return Answer(replaces);
    }
    engine::RoomAnswer AfterNoRoom(const engine::RoomQuestion&) override {
        Note("no room");
        return engine::RoomAnswer::Cancel;
    }
    bool BlocksLargerThanClusters(const std::string&, std::uint64_t) override {
        Note("blocks");
        return true;
    }
    void PiecesStarting() override { Note("starting"); }
    void AfterStep() override {}
    void PieceWritten(std::uint32_t number, bool last) override {
        Note("piece " + std::to_string(number) + (last ? " last" : ""));
    }
    void DiskFull(std::uint32_t, const std::string&) override { Note("disk full"); }
    void DescriptionDiskFull() override { Note("description disk full"); }
    void Ended(const engine::PackEnding& ending) override {
        Note("ended");
        end = ending;
    }

    // The answers, in order; true once a list is used up.
    std::deque<bool> disks;
    // False keeps the file that is in the way.
    std::deque<bool> replaces;
    // The file whose flush sees a stop asked for meanwhile.
    std::string stopAtFlushOf;
    // Tests compare this list whole or search it by prefix, so changing a note's wording changes
    // what they must expect.
    std::vector<std::string> calls;
    engine::PackEnding end;

private:
    // Takes the list by reference because each answer is used up. A script can end at its first
    // refusal: {true, false} accepts disk 1, refuses disk 2 and says yes to whatever might follow.
    static bool Answer(std::deque<bool>& answers) {
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // For a path without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the
    // whole path is the name.
    static std::string NameOf(const std::string& path) {
        return path.substr(path.find_last_of("/\\") + 1);
    }
    void Note(const std::string& call) { calls.push_back(call); }
};

class PackRunTest : public EngineTest {
protected:
    // A source of three pieces of 1,024 bytes, the last one short.
    void SetUp() override {
        // 2,148 bytes: pieces of 1,024, 1,024 and 100.
        m_source = testing_support::PatternBytes(2 * 1024 + 100, 23);
        Write("source.bin", m_source);
        m_engine.m_strSourcePath = At("source.bin");
        m_engine.m_strSourceName = "source.bin";
        m_engine.m_strDescriptionPath = At("photos.vsk");
        m_engine.m_strDescriptionName = "photos.vsk";
        m_engine.m_nPieceSize = 1024;
        m_engine.m_nClusterSize = 1;
        // No room is held back in piece 1, so piece n starts at (n - 1) * 1,024 in the source; the
        // check of photos.002 further down counts on that.
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bPromptEachPiece = 1;
    }

    // Ends the run and removes all it wrote, for the next case.
    void ClearButSource() {
        // The run ends before its files are deleted. A piece left lying here would be a file in
        // the way for the next case and bring up a replace question that its list does not expect.
        m_engine.AbandonRun();
        for (const std::string& name : Listing()) {
            if (name != "source.bin") {
                std::filesystem::remove(testing_support::PathOf(At(name)));
            }
        }
    }

    // The default manner is the window's; vesk-cli's is passed in. The engine is the same from
    // case to case, so a setting changed on it stays until a case sets it again.
    engine::PackEnding Run(engine::PackManner manner = {}) {
        return engine::PackRun(m_engine, m_front, manner).Run();
    }

    std::string m_source;
    ScriptedFrontEnd m_front;
};

// Compares the complete order of calls. The flush of a piece comes before the request for the next
// disk, since the user takes the old disk out at that point. The description goes on a disk of its
// own, or back on disk 1 when room was kept for it there.
TEST_F(PackRunTest, WithPromptingEachDiskIsAskedForAfterItsPieceIsOnTheDisk) {
    struct Case {
        std::uint8_t include;
        const char* lastDisk;
    };
    // Keeping room for the description shortens piece 1, but the last piece has 924 bytes to spare
    // for what moves on, so both cases make three pieces and differ in the last disk only.
    for (const Case& c : {Case{0, "disk for the description"}, Case{1, "disk 1 again"}}) {
        SCOPED_TRACE(c.lastDisk);
        m_front = ScriptedFrontEnd();
        m_engine.m_bIncludeDescription = c.include;
        const engine::PackEnding end = Run();
        const std::vector<std::string> expected = {"disk 1",
                                                   "starting",
                                                   "step",
                                                   "piece 1",
                                                   "flush photos.001",
                                                   "disk 2",
                                                   "step",
                                                   "piece 2",
                                                   "flush photos.002",
                                                   "disk 3",
                                                   "step",
                                                   "piece 3 last",
                                                   "flush photos.003",
                                                   c.lastDisk,
                                                   "step",
                                                   "flush photos.vsk",
                                                   "ended"};
        EXPECT_EQ(m_front.calls, expected);
        EXPECT_EQ(end.stop, PackStop::Created);
        EXPECT_EQ(end.pieces.size(), m_engine.m_nPieceCount);
        // Joining the files in the order the ending lists them checks their order as well as their
        // contents.
        std::string joined;
        for (const std::string& piece : end.pieces) {
            joined += testing_support::ReadBytes(piece);
        }
        EXPECT_EQ(joined, m_source);
        EXPECT_TRUE(Exists("photos.vsk"));
        ClearButSource();
    }
}

// Each case refuses one request and accepts those before it. Pieces already finished stay, unlike
// after a refused replacement, where the run's pieces are removed.
TEST_F(PackRunTest, ACancelEndsTheRunWhereItWasAsked) {
    struct Case {
        const char* where;
        std::deque<bool> disks;
        PackStop stop;
        std::vector<std::string> left; // besides the source
    };
    const std::vector<Case> cases = {
        {"disk 1", {false}, PackStop::CancelledAtFirstDisk, {}},
        {"disk 2", {true, false}, PackStop::CancelledAtDisk, {"photos.001"}},
        {"the description's disk",
         {true, true, true, false},
         PackStop::CancelledAtDescriptionDisk,
         {"photos.001", "photos.002", "photos.003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        m_front = ScriptedFrontEnd();
        m_front.disks = c.disks;
        const engine::PackEnding end = Run();
        EXPECT_EQ(end.stop, c.stop);
        // Only the refusal of the description's disk comes after the last piece was written.
        EXPECT_EQ(end.allPieces, c.stop == PackStop::CancelledAtDescriptionDisk);
        // Abandoned before the listing is taken, so that the listing shows what remains once the
        // engine has let go of the run.
        m_engine.AbandonRun();
        std::vector<std::string> listing = c.left;
        // Goes in last because the listing is compared in order and "source.bin" sorts after the
        // "photos" names.
        listing.push_back("source.bin");
        EXPECT_EQ(Listing(), listing);
        ClearButSource();
    }
}

// After photos.001 there are pieces left to write, and after photos.003 the description is still
// due, so a stop counts in both. After photos.vsk nothing is left to do, and the run ends as
// Created despite the stop.
TEST_F(PackRunTest, AStopAskedDuringAFlushEndsTheRunUnlessTheArchiveIsComplete) {
    struct Case {
        const char* flushed;
        PackStop stop;
    };
    for (const Case& c : {Case{"photos.001", PackStop::StoppedAtFlush},
                          Case{"photos.003", PackStop::StoppedBeforeDescription},
                          Case{"photos.vsk", PackStop::Created}}) {
        SCOPED_TRACE(c.flushed);
        m_front = ScriptedFrontEnd();
        m_front.stopAtFlushOf = c.flushed;
        const engine::PackEnding end = Run();
        EXPECT_EQ(end.stop, c.stop);
        // The last note is "ended"; the one before it must be the flush, which proves that no disk
        // was asked for and no step begun after the stop.
        EXPECT_EQ(m_front.calls.end()[-2], "flush " + std::string(c.flushed));
        EXPECT_EQ(Exists("photos.vsk"), c.stop == PackStop::Created);
        ClearButSource();
    }
}

// An earlier archive's pieces 2 and 3 lie where the new ones go, without
// their description.
TEST_F(PackRunTest, FilesInTheWayAreAskedAboutAsEachFrontEndAlwaysHas) {
    struct Case {
        const char* manner;
        engine::PackManner how;
        std::int32_t prompt;
        std::vector<std::string> questions;
        PackStop stop;
    };
    // Both vesk-cli cases use this manner, refusal included. With prompting the run asks all the
    // same; the refusal shows only when all pieces go into one folder.
    engine::PackManner cli;
    cli.replaceAskedOnEveryDisk = true;
    cli.refuseFilesInTheWay = true;
    const std::vector<Case> cases = {
        // The window asks once for the folder; vesk-cli on every disk put in.
        {"window, prompting", {}, 1, {"replace photos.002"}, PackStop::Created},
        {"vesk-cli, prompting",
         cli,
         1,
         {"replace photos.002", "replace photos.003"},
         PackStop::Created},
        {"window, one folder", {}, 0, {"replace photos.002"}, PackStop::Created},
        // vesk-cli refuses before the first byte, naming them.
        {"vesk-cli, one folder", cli, 0, {}, PackStop::FilesInTheWay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manner);
        // Written anew for each case, as ClearButSource removes them along with the run's own
        // files.
        Write("photos.002", "old two");
        Write("photos.003", "old three");
        m_front = ScriptedFrontEnd();
        m_engine.m_bPromptEachPiece = c.prompt;
        const engine::PackEnding end = Run(c.how);
        std::vector<std::string> questions;
        // Only the replace questions matter here; disks, steps and flushes differ between the
        // manners and are left out.
        for (const std::string& call : m_front.calls) {
            if (call.rfind("replace ", 0) == 0) {
                questions.push_back(call);
            }
        }
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(end.stop, c.stop);
        if (c.stop == PackStop::FilesInTheWay) {
            // Both files are reported together, and the missing photos.001 shows that the refusal
            // came before any piece was written.
            EXPECT_EQ(end.existing.size(), 2u);
            EXPECT_EQ(Read("photos.002"), "old two");
            EXPECT_FALSE(Exists("photos.001"));
        } else {
            // The empty script said yes, so the old bytes gave way to the source's second 1,024.
            EXPECT_EQ(Read("photos.002"), m_source.substr(1024, 1024));
        }
        ClearButSource();
    }
}

// The question about photos.002 comes when photos.001 is already written. After the no, abandoning
// the run has to take photos.001 away again and leave the older file with its bytes.
TEST_F(PackRunTest, KeepingAFileInTheWayRemovesWhatTheRunWroteAndLeavesTheFile) {
    Write("photos.002", "old two");
    m_front.replaces = {false};
    const engine::PackEnding end = Run();
    EXPECT_EQ(end.stop, PackStop::CancelledAtReplace);
    // Compared as paths and not as strings, so a different separator makes no difference.
    EXPECT_EQ(testing_support::PathOf(end.path), testing_support::PathOf(At("photos.002")));
    m_engine.AbandonRun();
    EXPECT_EQ(Listing(), (std::vector<std::string>{"photos.002", "source.bin"}));
    EXPECT_EQ(Read("photos.002"), "old two");
}

} // namespace
