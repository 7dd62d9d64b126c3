// The window against another run on the same archive, and against what a run
// that was killed left behind: what the boxes say and what the disk holds.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/TestSeam.h"
#include "platform/ArchiveLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Members are destroyed in reverse order, so app goes while dir still exists; keep dir declared
// first. Tests that need a loaded archive call OpenArchive themselves.
class OneRunCommand : public ::testing::Test {
protected:
    // An archive of three pieces in arc/, opened through the Open command.
    void OpenArchive() {
        fs::create_directories(dir / "arc");
        // out starts empty, so a test can compare its whole listing with what a run should have
        // left.
        fs::create_directories(dir / "out");
        original = PatternBytes(263);
        // With 263 bytes the slices start at 0, 100 and 200; substr clips the last one, so the
        // pieces hold 100, 100 and 63 bytes.
        for (unsigned i = 0; i < 3; ++i) {
            WriteBytes(dir / ("arc/photos.00" + std::to_string(i + 1)),
                       original.substr(100 * i, 100));
        }
        WriteBytes(Description(), BinaryDescription("photos.bin", 3));
        CTestSeam::Get().AnswerFileDialog(IDOK, Description());
        app.Open();
        ASSERT_EQ(app.Status(), "Vesk Archive Loaded");
    }
    std::string Description() const { return dir / "arc/photos.vsk"; }

    TempDir dir;
    RunningApp app;
    // Filled by OpenArchive and empty until then; it is what the joined pieces must equal.
    std::string original;
};

// Runs New twice per case, first while another lock on the target path is held, then after its
// release. The write case and the read case must both refuse, since New needs the archive to
// itself.
TEST_F(OneRunCommand, ANewOverAnArchiveAnotherRunHasSaysWhichInABoxAndWritesNothing) {
    struct Case {
        bool otherWrites;
        const char* said;
    };
    for (const Case& c : {Case{true, "another Vesk run is writing this archive"},
                          Case{false, "another Vesk run is reading this archive"}}) {
        SCOPED_TRACE(c.said);
        // BoxTexts is compared as a whole list below, so boxes from the previous case must be
        // dropped first.
        CTestSeam::Get().Reset();
        // The first case ends with a created archive in out; without this the second could not
        // expect an empty folder after its refusal.
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        WriteBytes(dir / "photos.bin", PatternBytes(3000));
        platform::ArchiveLock other;
        // The lock is taken on a path where no archive exists yet, and it is still held when out
        // is expected to be empty.
        ASSERT_EQ(other.Take(dir / "out/photos.vsk", c.otherWrites),
                  platform::ArchiveLock::Outcome::Held);
        CTestSeam& seam = CTestSeam::Get();
        // The answers follow the order in which New asks: the archive to create, then the file to
        // pack, then the parameters.
        seam.AnswerFileDialog(IDOK, dir / "out/photos.vsk");
        seam.AnswerFileDialog(IDOK, dir / "photos.bin");
        seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
            AnswerSizeInBytes(d, "1000", false, false);
            return IDOK;
        });
        seam.AnswerMessageBox(IDOK);
        app.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                  dir / "out/photos.vsk" + ": " + c.said +
                                  ".\n\nNothing was written. Wait until that run has ended, and "
                                  "start again."});
        EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
        EXPECT_EQ(Files(dir / "out"), std::set<std::string>{});
        // A refused New must also close the input file it was given.
        EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());

        // Once the other run has ended, the same New goes through.
        other.Release();
        // Clears the refusal box, so that the empty BoxTexts below speaks for the second New
        // alone. The dialogs are then scripted anew.
        seam.Reset();
        seam.AnswerFileDialog(IDOK, dir / "out/photos.vsk");
        seam.AnswerFileDialog(IDOK, dir / "photos.bin");
        seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
            AnswerSizeInBytes(d, "1000", false, false);
            return IDOK;
        });
        app.New();
        EXPECT_EQ(app.Status(), "Vesk Archive Created");
        EXPECT_TRUE(BoxTexts().empty());
        // The window holds nothing once its run is done: another run may read it.
        platform::ArchiveLock reader;
        EXPECT_EQ(reader.Take(dir / "out/photos.vsk", false), platform::ArchiveLock::Outcome::Held);
    }
}

TEST_F(OneRunCommand, AnUnpackOfAnArchiveBeingWrittenSaysSoInABoxAndMakesNoOutput) {
    OpenArchive();
    platform::ArchiveLock writer;
    // Taken after OpenArchive, so it is Unpack that meets the lock and not Open.
    ASSERT_EQ(writer.Take(Description(), true), platform::ArchiveLock::Outcome::Held);
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.Unpack();

    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  Description() + ": another Vesk run is writing this archive.\n\nNothing was "
                                  "written. Wait until that run has ended, then unpack again."});
    EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
    EXPECT_EQ(Files(dir / "out"), std::set<std::string>{});
    // The source folder must still list exactly its three pieces and the description, even with
    // the writer's lock held.
    EXPECT_EQ(Files(dir / "arc"),
              (std::set<std::string>{"photos.001", "photos.002", "photos.003", "photos.vsk"}));
}

// The leftover is cleared as part of an unpack that succeeds, so the box is a notice and not an
// error.
TEST_F(OneRunCommand, AnUnpackRemovesWhatAKilledRunLeftInItsFolderAndSaysSo) {
    OpenArchive();
    // The leftover lies in the output's folder and carries the output's own name, photos.bin,
    // between the dot and the suffix.
    const std::string left = dir / "out/.photos.bin.vesk-partial-Ab3xYz";
    WriteBytes(left, "what a killed run joined");
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.Unpack();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "A temporary file left behind by an earlier run that was cut off "
                              "(killed, or a power failure) was removed:\n    " +
                              left});
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
    // Comparing the exact set shows both that the leftover is gone and that this run left no
    // temporary file of its own.
    EXPECT_EQ(Files(dir / "out"), std::set<std::string>{"photos.bin"});
    EXPECT_EQ(ReadBytes(dir / "out/photos.bin"), original);
}

} // namespace
