// The New command driven as a user drives it: menu command, file dialogs,
// parameters dialog, disk prompts; checked on what the window shows and what
// the disk holds.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "FolderContents.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/Memory.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace dialog_test;
using namespace testing_support;
using Rows = std::vector<std::vector<std::string>>;

// The tables fill this struct by position, so the order of the fields is part of every case:
// {"1000", false, true} is a size of 1000 with prompting, and a fifth value is needed to ask for
// checksums. A new field belongs at the end, or the existing cases change their meaning without a
// compile error.
struct Params {
    std::string size; // in bytes
    // Puts the description on the disk of the first piece, which shortens that piece: with a size
    // of 1000 and the source named photos.bin, the first piece holds 979 bytes.
    bool include = false;
    // Adds a message box before each piece and one more before the description, so a case that
    // sets it has to queue one answer more than it has pieces.
    bool prompt = false;
    bool text = false;
    bool checksums = false;
};

// The parameters dialog with a size in bytes and a cluster of one byte, so
// that the room kept for the description is its exact length.
std::function<int(CArchiveParamsDlg&)> Answer(const Params& p) {
    // The parameters are captured by value because the function runs later, when New opens the
    // dialog. By then ScriptNew has returned and the temporary Params it was given is gone, so a
    // reference would dangle.
    return [p](CArchiveParamsDlg& d) {
        AnswerSizeInBytes(d, p.size, p.include, p.prompt, p.checksums);
        // The text format is set by a click on the check box, after the helper has filled in the
        // rest. A click toggles, so this counts on the box being clear when the dialog opens.
        if (p.text) {
            Click(d, IDC_TEXT_FORMAT);
        }
        return IDOK;
    };
}

// Queues the answers for one complete run and starts nothing, so it has to come before New. The
// description is queued ahead of the source because New asks in that order. Message boxes are not
// covered: each test adds their answers in the order in which the boxes appear, beginning with the
// save dialog's own question when the chosen description already exists.
void ScriptNew(const std::string& description, const std::string& source, const Params& p) {
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, description);
    seam.AnswerFileDialog(IDOK, source);
    seam.ExpectDialog<CArchiveParamsDlg>(Answer(p));
}

// What to do after a file could not be written.
const std::string kCheckTheDisk =
    "Check that the disk is in its drive, has room and can be written to, or choose another "
    "folder or a shorter name, and start again.";

// Disks are counted from 1, so Disk(1) is the prompt before the piece with the extension .001.
std::string Disk(int n) {
    return "Insert Blank Disk to Continue.\nThis will be Disk " + std::to_string(n);
}

// Every position the progress bar takes, in order, from the first one on: the
// steps of the run alone (the bar does not follow the bytes here, so that a
// step slowed by a busy machine cannot add a position between them).
class BarRecorder {
public:
    // Keeps a reference to the application, which must outlive the recorder. The copy tick is set
    // here, so the recorder has to be built before New is called.
    explicit BarRecorder(RunningApp& app) : m_app(app) { app.Frame().SetCopyTick(0); }
    // Call once the bar exists; the hook runs at each new position.
    void Watch(std::function<void(int)> hook = {}) {
        // The bar keeps this function for the whole run, so the hook is copied into it while the
        // recorder is held by its address and must stay where it is until New returns. The hook
        // runs inside the change of position, in the middle of packing, which lets a test alter
        // the disk between two steps of the run.
        m_app.Bar()->OnValueChanged([this, hook](int value) {
            // The position is stored before the hook is called, so the list is complete up to the
            // current step while the hook works.
            m_values.push_back(value);
            if (hook) {
                hook(value);
            }
        });
    }
    std::vector<int> m_values;

private:
    RunningApp& m_app;
};

// The application is declared after the folder and is therefore destroyed before it. Tests that
// walk through a table build a RunningApp of their own for each case, so that title, status and
// rows start afresh, while the one held here stays alive beside it.
class NewCommand : public ::testing::Test {
protected:
    // The source lies next to out/ and not in it, so a listing of out/ shows what the run wrote
    // and EmptyOut leaves the source alone.
    std::string Source() const { return dir / "photos.bin"; }
    std::string Description() const { return dir / "out/photos.vsk"; }
    std::string Out(const std::string& name) const { return dir / ("out/" + name); }
    void SetUp() override { std::filesystem::create_directory(dir / "out"); }
    // The next case of a table starts from an empty out/.
    void EmptyOut() const {
        // Removing the whole tree also clears what a case planted there, such as a folder or a
        // link under a piece's name. Links are removed themselves and not followed, so their
        // targets survive.
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
    }

    TempDir dir;
    RunningApp app;
};

TEST_F(NewCommand, AsksWithTheTitlesFiltersAndOptionsOfEachFileDialog) {
    WriteBytes(Source(), "x");
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, Description());
    // Cancelling the second dialog ends the command before the parameters dialog, so none is
    // scripted. Both file dialogs have been recorded by then.
    seam.AnswerFileDialog(IDCANCEL);
    app.New();

    const auto& dialogs = seam.FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(dialogs[0].bOpen);
    EXPECT_EQ(dialogs[0].title, "New Vesk Archive");
    EXPECT_EQ(dialogs[0].defaultExt, "vsk");
    // The mask picks out two flags and the comparison expects one of them, so this checks that the
    // overwrite prompt is on and that hiding the read-only box is off, whatever the other flags
    // are.
    EXPECT_EQ(dialogs[0].flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), OFN_OVERWRITEPROMPT);
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(dialogs[0].filters,
              (Filters{{"Vesk Archives (*.vsk)", "*.vsk"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_TRUE(dialogs[1].bOpen);
    EXPECT_EQ(dialogs[1].title, "File to Vesk");
    EXPECT_EQ(dialogs[1].defaultExt, "");
    // The same two-sided check as for the save dialog: the file must exist, and the read-only box
    // is not hidden.
    EXPECT_EQ(dialogs[1].flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), OFN_FILEMUSTEXIST);
    EXPECT_EQ(dialogs[1].filters,
              (Filters{{"All Files (*.*)", "*.*"}, {"Zip Files (*.zip)", "*.zip"}}));
    // The description chosen before the Cancel stays in the engine.
    EXPECT_EQ(app.Engine().m_strDescriptionPath, Description());
    EXPECT_EQ(app.Engine().m_strDescriptionName, "photos.vsk");
}

TEST_F(NewCommand, CancelInAnyOfTheThreeDialogsWritesNothing) {
    WriteBytes(Source(), PatternBytes(3000));
    // The counter is the position of the dialog that is cancelled: 0 for the description, 1 for
    // the source, 2 for the parameters. Only the dialogs up to that one are scripted, so with 1
    // the parameters dialog has no script at all.
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        CTestSeam& seam = CTestSeam::Get();
        // The seam is one object shared by the whole program. Without the reset, the dialogs
        // recorded in one pass would still be there in the next.
        seam.Reset();
        seam.AnswerFileDialog(cancelAt == 0 ? IDCANCEL : IDOK, Description());
        if (cancelAt >= 1) {
            seam.AnswerFileDialog(cancelAt == 1 ? IDCANCEL : IDOK, Source());
        }
        if (cancelAt == 2) {
            seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg&) { return IDCANCEL; });
        }
        app.New();
        // Nothing left in the queue proves that the command got as far as the dialog meant to
        // cancel it; stopping at an earlier one would leave an answer behind.
        EXPECT_FALSE(seam.HasUnansweredScripts());
        EXPECT_EQ(app.Status(), "Vesk Archive Aborted");
        EXPECT_TRUE(Files(dir / "out").empty());
        // The bar does not exist yet after a cancelled dialog, whereas a run stopped at a disk
        // prompt leaves one standing at 0.
        EXPECT_EQ(app.Bar(), nullptr);
        EXPECT_TRUE(seam.MessageBoxes().empty());
    }
}

TEST_F(NewCommand, PromptsForEachDiskInOrderOrNotAtAll) {
    const std::string source = PatternBytes(2500);
    WriteBytes(Source(), source);
    // photos.bin stored in binary form: 10 + 21 bytes, so the first piece
    // keeps 21 bytes free when the description shares its disk.
    struct Case {
        const char* name;
        Params params;
        std::vector<std::string> pieces;
        std::vector<std::string> boxes;
    };
    // The 2500 bytes are cut at a size of 1000 into 1000, 1000 and 500. With the description on
    // the first disk, 21 bytes are kept for it, so the cuts move to 979 and 1979 and the last
    // piece holds 521. The closing prompt differs as well: a blank disk when the description
    // stands alone, disk 1 again when it shares.
    const Case cases[] = {
        {"prompting, description on its own disk",
         {"1000", false, true},
         {source.substr(0, 1000), source.substr(1000, 1000), source.substr(2000)},
         {Disk(1), Disk(2), Disk(3), "Insert Blank Disk for VESK (.vsk) file."}},
        {"prompting, description beside the first piece",
         {"1000", true, true},
         {source.substr(0, 979), source.substr(979, 1000), source.substr(1979)},
         {Disk(1), Disk(2), Disk(3), "Insert Disk 1 Again to Continue."}},
        {"prompting, one piece",
         {"3000", false, true},
         {source},
         {Disk(1), "Insert Blank Disk for VESK (.vsk) file."}},
        {"no prompting",
         {"1000", true, false},
         {source.substr(0, 979), source.substr(979, 1000), source.substr(1979)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        ScriptNew(Description(), Source(), c.params);
        // The list of expected boxes also sets how many answers are queued. For the case without
        // prompting it is empty, so a box that did appear would find no answer waiting.
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        run.New();

        EXPECT_EQ(BoxTexts(), c.boxes);
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            EXPECT_EQ(box.caption, "Vesk");
            EXPECT_EQ(box.style, MB_OKCANCEL);
        }
        EXPECT_EQ(run.Status(), "Vesk Archive Created");
        // The window lists the source first with a label in its second column, then one row for
        // each piece with that column empty.
        Rows rows = {{"photos.bin", "Source File"}};
        std::set<std::string> files = {"photos.vsk"};
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // The fixed two zeros are right for up to nine pieces; the cases here have three at
            // the most.
            const std::string name = "photos.00" + std::to_string(i + 1);
            EXPECT_EQ(ReadBytes(Out(name)), c.pieces[i]) << name;
            rows.push_back({name, ""});
            files.insert(name);
        }
        // The comparison covers the whole folder, so a temporary file left behind fails it just as
        // a lost piece would.
        EXPECT_EQ(Files(dir / "out"), files);
        EXPECT_EQ(ReadBytes(Description()),
                  BinaryDescription("photos.bin", static_cast<unsigned>(c.pieces.size())));
        EXPECT_EQ(run.Rows(), rows);
        EXPECT_EQ(run.Doc().GetTitle(), "photos.vsk");
        ASSERT_NE(run.Bar(), nullptr);
        // After a successful run the bar still exists but has gone back to 0.
        EXPECT_EQ(run.Bar()->Value(), 0);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

TEST_F(NewCommand, TheTwelfthDiskIsNamedInFull) {
    WriteBytes(Source(), PatternBytes(1200));
    ScriptNew(Description(), Source(), {"100", false, true});
    // 1200 bytes in pieces of 100 make twelve disks, and the description asks for one more, hence
    // thirteen answers. The text at index 11 is the twelfth prompt, the one with a number of two
    // digits.
    for (int i = 0; i < 13; ++i) {
        CTestSeam::Get().AnswerMessageBox(IDOK);
    }
    app.New();
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 13u);
    EXPECT_EQ(texts[11], "Insert Blank Disk to Continue.\nThis will be Disk 12");
    EXPECT_EQ(app.Status(), "Vesk Archive Created");
}

TEST_F(NewCommand, CancelAtADiskPromptStopsWithThePiecesWrittenSoFar) {
    const std::string source = PatternBytes(2500);
    WriteBytes(Source(), source);
    struct Case {
        // The source fills three disks, so 0 to 2 cancel at the prompt for the next piece, and 3
        // cancels at the fourth prompt, the one for the description. That last case has a status
        // text of its own.
        int okBefore; // prompts answered OK before the Cancel
        std::set<std::string> files;
        std::string status;
        int bar;
    };
    const Case cases[] = {
        {0, {}, "Vesk Archive Aborted", 0},
        {1, {"photos.001"}, "Vesk Archive Aborted", 0},
        {2, {"photos.001", "photos.002"}, "Vesk Archive Aborted", 0},
        {3, {"photos.001", "photos.002", "photos.003"}, "New Vesk Archive Aborted", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.okBefore);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        ScriptNew(Description(), Source(), {"1000", false, true});
        for (int i = 0; i < c.okBefore; ++i) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        CTestSeam::Get().AnswerMessageBox(IDCANCEL);
        run.New();

        // One box more than the OKs: the cancelled prompt is the last one, and no error box
        // follows it.
        EXPECT_EQ(BoxTexts().size(), static_cast<std::size_t>(c.okBefore + 1));
        EXPECT_EQ(run.Status(), c.status);
        EXPECT_EQ(Files(dir / "out"), c.files); // never a description
        for (const std::string& name : c.files) {
            // The last digit of the name gives the offset: photos.002 yields 1 and so the bytes
            // from 1000 on. For photos.003 substr stops at the end of the source and returns the
            // remaining 500 bytes.
            const std::size_t k = static_cast<std::size_t>(name.back() - '1');
            EXPECT_EQ(ReadBytes(Out(name)), source.substr(k * 1000, 1000));
        }
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
        ASSERT_NE(run.Bar(), nullptr);
        EXPECT_EQ(run.Bar()->Value(), c.bar);
        // Only a run that reached its last piece names the document.
        EXPECT_EQ(run.Doc().GetTitle() == "photos.vsk", c.okBefore == 3);
    }
}

TEST_F(NewCommand, TheBarStepsPerPieceUpToAHundredPiecesAndJumpsBeyond) {
    struct Case {
        std::size_t sourceLength;
        std::vector<int> positions;
    };
    // Four pieces take 25 positions each. The bar walks from 1 to 75 over the first three, jumps
    // to 100 with the last one and then returns to 0, which makes 77 recorded values.
    std::vector<int> fourPieces;
    for (int i = 1; i <= 75; ++i) {
        fourPieces.push_back(i);
    }
    fourPieces.push_back(100);
    fourPieces.push_back(0);
    // The two other cases lie at the edges. 404 bytes in pieces of 4 make 101 pieces, too many for
    // a whole step each, and 4 bytes make a single piece that is also the last. In both the bar
    // shows nothing but 100 and 0.
    const Case cases[] = {{400, fourPieces}, {101 * 4, {100, 0}}, {4, {100, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceLength);
        CTestSeam::Get().Reset();
        RunningApp run;
        WriteBytes(Source(), PatternBytes(c.sourceLength));
        EmptyOut();
        // The bar has to exist before Watch can attach to it, and New would create it only once
        // the run is under way.
        run.Frame().ShowProgressBar();
        BarRecorder bar(run);
        bar.Watch();
        ScriptNew(Description(), Source(), {c.sourceLength == 400 ? "100" : "4", false, false});
        run.New();
        EXPECT_EQ(run.Status(), "Vesk Archive Created");
        EXPECT_EQ(bar.m_values, c.positions);
    }
}

TEST_F(NewCommand, NoMemoryForTheSecondPieceKeepsTheFirstPiecesSteps) {
    WriteBytes(Source(), PatternBytes(400));
    int calls = 0;
    // Requests of 101 bytes are counted, one byte more than the piece size, and the second of them
    // fails. The test on the size comes first, so allocations of other sizes leave the counter
    // alone.
    platform::SetAllocationFailure([&](std::size_t n) { return n == 101 && ++calls == 2; });
    ScriptNew(Description(), Source(), {"100", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();
    // The failure function is global and holds a reference to the local counter. It is cleared
    // before the first assertion, since a failing ASSERT returns at once and would leave it in
    // place for the tests that follow.
    platform::SetAllocationFailure({});

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const auto& box = CTestSeam::Get().MessageBoxes()[0];
    EXPECT_EQ(box.text,
              "Unable to allocate memory.  Lower maximum memory to allocate in settings.");
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK);
    EXPECT_EQ(app.Status(), "Creating Vesk Archive...");
    ASSERT_NE(app.Bar(), nullptr);
    // One piece out of four is finished, which is 25 of 100. Unlike the other failures in these
    // tests, this one leaves the bar and the status text as they were when the run stopped.
    EXPECT_EQ(app.Bar()->Value(), 25);
    EXPECT_EQ(Files(dir / "out"), std::set<std::string>{"photos.001"});
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
    EXPECT_TRUE(app.Rows().empty());
}

TEST_F(NewCommand, ASourceThatShrinksWhilePackedIsAnErrorNotACreatedArchive) {
    const std::string source = PatternBytes(400);
    WriteBytes(Source(), source);
    app.Frame().ShowProgressBar();
    BarRecorder bar(app);
    // After the first piece someone cuts the file to a piece and a half.
    bar.Watch([&](int value) {
        // Position 1 is the first step the bar takes after piece one is on the disk. Cutting the
        // source to 150 bytes there leaves 50 for the second piece where 100 are expected.
        if (value == 1) {
            std::filesystem::resize_file(PathOf(Source()), 150);
        }
    });
    ScriptNew(Description(), Source(), {"100", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"End of file reached before expected."});
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->Value(), 0);
    // The piece finished before the file shrank keeps its full 100 bytes, although no description
    // will refer to it.
    EXPECT_EQ(ReadBytes(Out("photos.001")), source.substr(0, 100));
    EXPECT_FALSE(std::filesystem::exists(Description()));
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
}

TEST_F(NewCommand, RefusalsSayWhatToChangeAndLeaveNoFileBehind) {
    struct Case {
        const char* name;
        std::string sourceName; // in the folder of the description
        std::size_t length;
        std::string descriptionName;
        Params params;
        std::string box;
    };
    // The numbers sit on the limits. A size of 21 is just what the description takes, so nothing
    // is left for the piece beside it. 65536 bytes in pieces of one byte need 65,536 pieces, one
    // above the maximum. 3000 bytes at 1000 make photos.001 to photos.003, and so collide with a
    // source named photos.002 and with a description named photos.001.
    const Case cases[] = {
        {"empty source",
         "photos.bin",
         0,
         "photos.vsk",
         {"1000"},
         "The file to split is empty: there is nothing to pack."},
        {"no room beside the description",
         "photos.bin",
         100,
         "photos.vsk",
         {"21", true},
         "The disk size is too small to hold the description file beside the first piece. "
         "Choose a larger size or clear \"Include .VSK file\"."},
        {"too many pieces",
         "photos.bin",
         65536,
         "photos.vsk",
         {"1"},
         "The file would need more than 65,535 pieces. Choose a larger disk size."},
        {"a piece would replace the source",
         "photos.002",
         3000,
         "photos.vsk",
         {"1000"},
         "The description file or a piece would replace the file being split. Choose another "
         "folder or name."},
        {"the description would replace a piece",
         "photos.bin",
         3000,
         "photos.001",
         {"1000"},
         "The description file would replace one of its own pieces. Choose another name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        const std::string source = PatternBytes(c.length);
        // Here the source is written into the folder of the description, unlike in the other
        // tests, because two of the refusals are about names that meet in one folder.
        WriteBytes(Out(c.sourceName), source);
        ScriptNew(Out(c.descriptionName), Out(c.sourceName), c.params);
        CTestSeam::Get().AnswerMessageBox(IDOK);
        run.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
        // The source must be the sole file left, with its bytes unchanged, which shows that the
        // refusal came before anything was written.
        EXPECT_EQ(Files(dir / "out"), std::set<std::string>{c.sourceName});
        EXPECT_EQ(ReadBytes(Out(c.sourceName)), source);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

TEST_F(NewCommand, ADescriptionThatCannotBeCreatedIsReportedAndWhatTookItsNameStays) {
    const std::string source = PatternBytes(2500);
    const std::string cannot = "The description file could not be created.\n" + Description() +
                               "\nNot a regular file (a folder); only a file or a link is "
                               "replaced\n\nThe pieces are written, but without their "
                               "description they cannot be unpacked. " +
                               kCheckTheDisk;
    const std::string replace =
        "photos.vsk already exists in " + (dir / "out") +
        ".\nReplace it? Yes replaces it and any other file of this archive in the way; No stops "
        "and writes no description: the pieces stay on their disks, and cannot be unpacked "
        "without it.";
    // Something takes the description's name while the pieces are written: a
    // file is asked about (No keeps it), a folder is never replaced.
    struct Case {
        const char* name;
        std::function<void()> takeName;
        int answer;
        std::string box;
        std::string status;
    };
    // The answer belongs to a different kind of box in each case. The file leads to a question,
    // and No ends the run as aborted; the folder leads to an error box that can just be confirmed,
    // and the run ends as an error.
    const Case cases[] = {
        {"another file", [&] { WriteBytes(Description(), "someone else's"); }, IDNO, replace,
         "New Vesk Archive Aborted"},
        {"a folder", [&] { std::filesystem::create_directory(Description()); }, IDOK, cannot,
         "Error Creating Vesk Archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        WriteBytes(Source(), source);
        run.Frame().ShowProgressBar();
        BarRecorder bar(run);
        bar.Watch([&](int value) {
            // Position 100 is reached when the last piece is done and before the description takes
            // its name. Planting the obstacle earlier would let the check made before the first
            // piece find it and stop the run there.
            if (value == 100) {
                c.takeName();
            }
        });
        ScriptNew(Description(), Source(), {"1000", false, false});
        CTestSeam::Get().AnswerMessageBox(c.answer);
        run.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(run.Status(), c.status);
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_FALSE(run.UnpackEnabled());
        // No temporary is left beside them.
        EXPECT_EQ(Files(dir / "out"),
                  (std::set<std::string>{"photos.vsk", "photos.001", "photos.002", "photos.003"}));
        EXPECT_EQ(ReadBytes(Out("photos.003")), source.substr(2000));
        // Whatever took the name has to be untouched: the folder still empty, the file still with
        // its own bytes.
        if (std::filesystem::is_directory(Description())) {
            EXPECT_TRUE(std::filesystem::is_empty(Description()));
        } else {
            EXPECT_EQ(ReadBytes(Description()), "someone else's");
        }
    }
}

// The checksum file takes its name before the description: when it cannot,
// no description is written either, and the box says which failed.
TEST_F(NewCommand, AChecksumFileThatCannotBeCreatedLeavesNoDescription) {
    const std::string source = PatternBytes(2500);
    WriteBytes(Source(), source);
    RunningApp run;
    run.Frame().ShowProgressBar();
    BarRecorder bar(run);
    bar.Watch([&](int value) {
        // The folder appears after the last piece, so the name was free when the run began and the
        // failure falls at the very end, with all three pieces written.
        if (value == 100) {
            std::filesystem::create_directory(Description() + ".sha256");
        }
    });
    // The fifth value asks for checksums; the three before it have to be written out because the
    // struct is filled by position.
    ScriptNew(Description(), Source(), {"1000", false, false, false, true});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    run.New();

    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  "The checksum file could not be created, so no description was written.\n" +
                  Description() +
                  ".sha256\nNot a regular file (a folder); only a file or a link is "
                  "replaced\n\nThe pieces are written, but without their description they "
                  "cannot be unpacked. " +
                  kCheckTheDisk});
    EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
    // photos.vsk is absent from the set: the three pieces and the planted folder are all that is
    // there.
    EXPECT_EQ(Files(dir / "out"), (std::set<std::string>{"photos.vsk.sha256", "photos.001",
                                                         "photos.002", "photos.003"}));
    EXPECT_EQ(ReadBytes(Out("photos.003")), source.substr(2000));
}

TEST_F(NewCommand, AFullDiskEndsTheRunNamingThePieceAndTheReason) {
    SmallDisk disk(64);
    // Without the small disk there is no way to run out of room on purpose, so the test is
    // reported as skipped instead of passing unchecked.
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    // The disk holds 64 KB: the first piece of 40,000 bytes fits, the second does not.
    const std::string source = PatternBytes(100000);
    WriteBytes(Source(), source);
    ScriptNew(disk / "photos.vsk", Source(), {"40000", false, false});
    // Before the first piece: the archive does not fit (its three pieces and the
    // description, each in whole pages); the user writes it anyway.
    CTestSeam::Get().AnswerMessageBox(IDYES);
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 2u);
    // The sum in the message counts pages of 4096 bytes. The pieces of 40,000 bytes take 10 pages
    // each, the one of 20,000 takes 5 and the description 1, which makes 26 pages or 106,496 bytes
    // against the 65,536 of the disk.
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].text,
              disk.Path() +
                  " has room for 65,536 bytes, but the archive needs 106,496 bytes.\n\nWrite it "
                  "anyway? Yes writes it (for a file system that compresses, or reports its free "
                  "space wrongly); No cancels packing: nothing was written.");
    const auto& box = CTestSeam::Get().MessageBoxes()[1];
    // After the first piece 65,536 - 40,960 = 24,576 bytes are free, too few for the second, so
    // the failure names photos.002.
    EXPECT_EQ(box.text, (disk / "photos.002") +
                            "\nNo space left on device\n\nNo description was written; the piece "
                            "written so far stays on its disk. " +
                            kCheckTheDisk);
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->Value(), 0);
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
    EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
    // The piece that did not fit is gone with its temporary; the first stays whole.
    EXPECT_EQ(Files(disk.Path()), std::set<std::string>{"photos.001"});
    EXPECT_EQ(ReadBytes(disk / "photos.001"), source.substr(0, 40000));
    EXPECT_TRUE(app.Rows().empty());
}

// The floppy that holds the earlier archive takes the new one: once replacing
// is agreed, the earlier piece goes first, as both do not fit.
TEST_F(NewCommand, TheFullFloppyThatHoldsTheEarlierArchiveTakesTheNewOne) {
    SmallDisk disk(1440);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    constexpr std::size_t kMiB = 1024 * 1024;
    // The old and the new piece have the same length and differ in the second argument of
    // PatternBytes, so that the comparison at the end can tell which of them is on the disk. Two
    // of 1 MiB come to 2048 KB and cannot stand side by side on 1440 KB.
    WriteBytes(disk / "x.001", PatternBytes(kMiB, 1));
    WriteBytes(disk / "x.vsk", BinaryDescription("old.bin", 1));
    const std::string source = PatternBytes(kMiB, 2);
    WriteBytes(Source(), source);
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, disk / "x.vsk");
    seam.AnswerFileDialog(IDOK, Source());
    seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
        AnswerSizeInBytes(d, std::to_string(kMiB), false, false);
        // The checksum box may be on when the dialog opens, and a click would turn a clear one on,
        // so its state is read first. The mask keeps the check bit apart from the other bits that
        // BM_GETSTATE returns. A checksum file would be a third name in the folder and fail the
        // listing below.
        if ((d.GetDlgItem(IDC_WRITE_CHECKSUMS)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0) {
            Click(d, IDC_WRITE_CHECKSUMS);
        }
        return IDOK;
    });
    seam.AnswerMessageBox(IDYES); // the save dialog: replace it?
    seam.AnswerMessageBox(IDYES); // replace the earlier archive
    app.New();

    ASSERT_EQ(seam.MessageBoxes().size(), 2u);
    EXPECT_EQ(app.Status(), "Vesk Archive Created");
    EXPECT_EQ(Files(disk.Path()), (std::set<std::string>{"x.001", "x.vsk"}));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of a mebibyte each.
    EXPECT_TRUE(ReadBytes(disk / "x.001") == source);
    EXPECT_EQ(ReadBytes(disk / "x.vsk"), BinaryDescription("photos.bin", 1));
    EXPECT_FALSE(seam.HasUnansweredScripts());
}

// A piece that cannot be flushed before the next prompt ends the run: after
// the first of three pieces, or after the only one, when the description's
// prompt would come next and the title already names the archive.
TEST_F(NewCommand, APieceThatCannotBeFlushedEndsTheRunBeforeTheNextPrompt) {
    // The position at which the piece vanishes depends on the number of pieces. With three, the
    // first step after piece one is 1; with a single piece the bar goes straight to 100, so
    // waiting for 1 would remove nothing.
    const struct {
        const char* name;
        std::size_t sourceLength;
        int goneAtValue; // the bar position at which photos.001 is gone
        const char* title;
    } cases[] = {
        {"the first of three pieces, before its disk prompt", 2500, 1, "Untitled"},
        {"the last piece: the title still names the archive", 500, 100, "photos.vsk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        WriteBytes(Source(), PatternBytes(c.sourceLength));
        run.Frame().ShowProgressBar();
        BarRecorder bar(run);
        // The piece is written; then it is gone before it could be flushed.
        bar.Watch([&](int value) {
            if (value == c.goneAtValue) {
                std::filesystem::remove(Out("photos.001"));
            }
        });
        ScriptNew(Description(), Source(), {"1000", false, true});
        CTestSeam::Get().AnswerMessageBox(IDOK); // disk 1
        // The second answer goes to the error box. If the run went on to the next disk prompt
        // instead, that prompt would take this answer, and the check of the second text would
        // fail.
        CTestSeam::Get().AnswerMessageBox(IDOK); // the failure
        run.New();

        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], Disk(1));
        // rfind with position 0 tests for a prefix. The path has to open the message, while the
        // reason after the line break is left open.
        EXPECT_EQ(texts[1].rfind(Out("photos.001") + "\n", 0), 0u) << texts[1];
        EXPECT_EQ(run.Doc().GetTitle(), c.title);
        EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
        EXPECT_EQ(run.Bar()->Value(), 0);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(Out("photos.002")));
        EXPECT_FALSE(std::filesystem::exists(Description()));
    }
}

// The text for pieces in the way. It names the first such file and covers the rest of the archive
// with the same answer, so one Yes is enough for several files.
std::string Question(const std::string& name, const std::string& folder) {
    return name + " already exists in " + folder +
           ".\nReplace it? Yes replaces it and any other file of this archive in the way; No "
           "stops and removes what this run wrote.";
}

// The names are passed ready for printing, each with a line break and four spaces in front, for
// example "\n    photos.009".
std::string StrayWarning(const std::string& folder, const std::string& names) {
    return folder +
           " holds files named like pieces beyond the last piece of this archive:" + names +
           "\nThey are not part of it and were left as they were. Move them away if they belong "
           "to no other archive, so that they are never taken for its pieces.";
}

TEST_F(NewCommand, FilesInTheWayAreAskedAboutOnceAndNoRemovesOnlyWhatTheRunWrote) {
    const std::string source = PatternBytes(2500);
    const std::string p1 = source.substr(0, 1000);
    const std::string p2 = source.substr(1000, 1000);
    const std::string p3 = source.substr(2000);
    const std::string created = BinaryDescription("photos.bin", 3);
    const std::string keep = "a file of someone else's";
    // The old description counts five pieces. That makes photos.004 and photos.005 part of the old
    // archive, to be removed once replacing is agreed, and photos.009 a stranger that stays and is
    // warned about.
    const std::string oldDescription = BinaryDescription("old.bin", 5);
    const FolderContents oldArchive = {{"photos.vsk", oldDescription},
                                       {"photos.001", "old 1"},
                                       {"photos.002", "old 2"},
                                       {"photos.003", "old 3"},
                                       {"photos.004", "old 4"},
                                       {"photos.005", "old 5"},
                                       {"photos.009", keep}};
    const std::string out = dir / "out";
    // This question comes from the save dialog and gives the full path, while the one asked by the
    // run gives the name and the folder separately.
    const std::string saveDialogAsks =
        Description() + " already exists.\nDo you want to replace it?";
    struct Case {
        const char* name;
        FolderContents planted; // in out/ before the run; "link to X" makes a link
        std::vector<int> answers;
        std::vector<std::string> boxes;
        std::string status;
        FolderContents after;
    };
    // The new archive has three pieces of 1000, 1000 and 500 bytes. After a Yes the folder holds
    // these and the description, plus any stray file; after a No it is back to what was planted,
    // even where photos.001 had already been written.
    const Case cases[] = {
        {"a piece in the way, Yes",
         {{"photos.002", keep}},
         {IDYES},
         {Question("photos.002", out)},
         "Vesk Archive Created",
         {{"photos.vsk", created}, {"photos.001", p1}, {"photos.002", p2}, {"photos.003", p3}}},
        {"a piece in the way, No: the piece written before it goes",
         {{"photos.002", keep}},
         {IDNO},
         {Question("photos.002", out)},
         "Vesk Archive Aborted",
         {{"photos.002", keep}}},
        {"a link at the first piece and a file at the third: one question",
         {{"photos.001", "link to ../keep.txt"}, {"photos.003", "old 3"}},
         {IDYES},
         {Question("photos.001", out)},
         "Vesk Archive Created",
         {{"photos.vsk", created}, {"photos.001", p1}, {"photos.002", p2}, {"photos.003", p3}}},
        {"a link at the first piece, No",
         {{"photos.001", "link to ../keep.txt"}},
         {IDNO},
         {Question("photos.001", out)},
         "Vesk Archive Aborted",
         {{"photos.001", "link to ../keep.txt"}}},
        // The save dialog's Yes is the agreement for the description: only the
        // files beyond it are asked about.
        {"an old description alone, Yes in the save dialog: no other question",
         {{"photos.vsk", oldDescription}},
         {IDYES},
         {saveDialogAsks},
         "Vesk Archive Created",
         {{"photos.vsk", created}, {"photos.001", p1}, {"photos.002", p2}, {"photos.003", p3}}},
        {"an old archive of more pieces, Yes: its extra pieces go, a stray one stays",
         oldArchive,
         {IDYES, IDYES, IDOK},
         {saveDialogAsks, Question("photos.001", out), StrayWarning(out, "\n    photos.009")},
         "Vesk Archive Created",
         {{"photos.vsk", created},
          {"photos.001", p1},
          {"photos.002", p2},
          {"photos.003", p3},
          {"photos.009", keep}}},
        {"an old archive, No at its first piece: all of it stays",
         oldArchive,
         {IDYES, IDNO},
         {saveDialogAsks, Question("photos.001", out)},
         "Vesk Archive Aborted",
         oldArchive},
        {"stray pieces only: no question, a warning naming them",
         {{"photos.007", keep}, {"photos.0100", keep}},
         {IDOK},
         {StrayWarning(out, "\n    photos.007\n    photos.0100")},
         "Vesk Archive Created",
         {{"photos.vsk", created},
          {"photos.001", p1},
          {"photos.002", p2},
          {"photos.003", p3},
          {"photos.007", keep},
          {"photos.0100", keep}}},
    };
    std::string linkCasesLeft; // where the system makes no links
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        WriteBytes(Source(), source);
        // The target of the planted links is written anew for every case, outside out/, so that a
        // run which wrote through a link would show up as a change in this file.
        WriteBytes(dir / "keep.txt", keep);
        bool linkRefused = false;
        for (const auto& [name, bytes] : c.planted) {
            if (bytes.rfind("link to ", 0) == 0) {
                std::error_code error;
                // The prefix has 8 characters, so the rest is the target: "link to ../keep.txt"
                // gives a link from out/ up to keep.txt beside it. With the error code the call
                // does not throw where links cannot be made, and the loop can go on.
                std::filesystem::create_symlink(PathOf(bytes.substr(8)), PathOf(Out(name)), error);
                linkRefused = linkRefused || error;
            } else {
                WriteBytes(Out(name), bytes);
            }
        }
        if (linkRefused) {
            // The case is noted by name and passed over, because a run without its link would be
            // measured against the wrong contents.
            linkCasesLeft += std::string(linkCasesLeft.empty() ? "" : "; ") + c.name;
            continue;
        }
        ScriptNew(Description(), Source(), {"1000", false, false});
        for (int answer : c.answers) {
            CTestSeam::Get().AnswerMessageBox(answer);
        }
        run.New();

        EXPECT_EQ(BoxTexts(), c.boxes);
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            // The search text starts with a line break and a capital letter. The save dialog's "Do
            // you want to replace it?" and the warning about stray files do not match it, so the
            // style is checked for the run's own question alone.
            if (box.text.find("\nReplace it?") != std::string::npos) {
                EXPECT_EQ(box.caption, "Vesk");
                EXPECT_EQ(box.style, MB_YESNO | MB_ICONQUESTION);
            }
        }
        EXPECT_EQ(run.Status(), c.status);
        EXPECT_EQ(Contents(out), c.after);
        // A link in the way is replaced, never written through.
        EXPECT_EQ(ReadBytes(dir / "keep.txt"), keep);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
    }
    // The skip comes after the loop, so all the other cases have run and any failure among them
    // still counts.
    if (!linkCasesLeft.empty()) {
        GTEST_SKIP() << "this system makes no symbolic links (Wine does not), so these cases ran "
                        "on Linux only: "
                     << linkCasesLeft;
    }
}

TEST_F(NewCommand, ASourceThatGrowsWhilePackedIsAFailureWithNoDescription) {
    const std::string source = PatternBytes(2500);
    WriteBytes(Source(), source);
    app.Frame().ShowProgressBar();
    BarRecorder bar(app);
    // After the first piece someone appends to the file.
    bar.Watch([&](int value) {
        if (value == 1) {
            // The stream is a temporary and closes at the end of the statement, so the added bytes
            // are in the file before packing continues. The source grows from 2500 to 3000 bytes,
            // which still makes three pieces of 1000: the number of pieces alone would not give
            // the change away.
            std::ofstream(PathOf(Source()), std::ios::binary | std::ios::app)
                << PatternBytes(500, 2);
        }
    });
    ScriptNew(Description(), Source(), {"1000", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  Source() + "\nThe file changed while it was packed, so the pieces would hold "
                             "neither the old file nor the new one. No description was written; "
                             "the 2 pieces written so far stay on their disks. Pack it again "
                             "once nothing is writing to it any more."});
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->Value(), 0);
    // The piece in progress is gone and none beyond the planned three was begun.
    EXPECT_EQ(Contents(dir / "out"), (FolderContents{{"photos.001", source.substr(0, 1000)},
                                                     {"photos.002", source.substr(1000, 1000)}}));
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
    EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
    EXPECT_TRUE(app.Rows().empty());
}

TEST_F(NewCommand, ATextDescriptionRefusesANameItCannotGiveBack) {
    struct Case {
        const char* name;
        std::string sourceName;
        bool refused;
    };
    // The limit counts the extension too: 95 letters and ".bin" are 99 bytes and pass, 96 letters
    // make 100 and are refused.
    const Case cases[] = {
        {"99 bytes fit a line", std::string(95, 'n') + ".bin", false},
        {"100 bytes do not", std::string(96, 'n') + ".bin", true},
#ifndef _WIN32 // Windows file names hold no line breaks
        {"a line feed", "photos\nbin", true},
        {"a carriage return", "photos\rbin", true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        const std::string source = dir / c.sourceName;
        WriteBytes(source, PatternBytes(300));
        ScriptNew(Description(), source, {"1000", false, false, true});
        // An answer is queued just for the refusals. The name that fits has to get through without
        // any box.
        if (c.refused) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        run.New();

        if (c.refused) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                      "The name of the file to split cannot be kept in a text "
                                      "description: it is longer than 99 bytes or holds a line "
                                      "break. Clear \"Text Vesk Format\" to write the description "
                                      "in binary form."});
            EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
            EXPECT_TRUE(Files(dir / "out").empty());
        } else {
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_EQ(run.Status(), "Vesk Archive Created");
            // The 300 bytes fit in one piece, hence Files=1. The source name stands on a line of
            // its own, which is why a line break inside it could not be read back.
            EXPECT_EQ(ReadBytes(Description()),
                      "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=1\r\n" + c.sourceName + "\r\n\r\n");
        }
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

TEST_F(NewCommand, AFolderOrFifoWhereVeskReadsOrWritesIsRefusedWithItsReason) {
    // Each appears while the parameters are asked for, after the file dialogs looked.
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string box;
        FolderContents out;
    };
    const std::string tail = "\n\nNothing was written. Move it out of the way or choose another "
                             "folder or name.";
    // The expected contents describe what is not a regular file by its kind, such as "a folder" or
    // "a FIFO". Finding the planted object unchanged, with no piece beside it, shows that the
    // refusal came before the first write.
    const Case cases[] = {
        {"a folder at the second piece's name",
         [&] { std::filesystem::create_directory(Out("photos.002")); },
         Out("photos.002") + "\nNot a regular file (a folder); only a file or a link is replaced" +
             tail,
         {{"photos.002", "a folder"}}},
#ifndef _WIN32 // Windows keeps no FIFOs among its files
        {"a FIFO at the description's name",
         [&] { ASSERT_EQ(::mkfifo(Description().c_str(), 0644), 0); },
         Description() + "\nNot a regular file (a FIFO); only a file or a link is replaced" + tail,
         {{"photos.vsk", "a FIFO"}}},
        {"the file to split turned into a FIFO",
         [&] {
             std::filesystem::remove(Source());
             ASSERT_EQ(::mkfifo(Source().c_str(), 0644), 0);
         },
         Source() + "\nNot a regular file (a FIFO)\n\nThe file to split cannot be read. Nothing "
                    "was written. Choose another file.",
         {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        // A case may have turned the source into a FIFO, and opening one for writing waits for a
        // reader. Removing it first lets WriteBytes create a plain file again.
        std::filesystem::remove(Source());
        WriteBytes(Source(), PatternBytes(2500));
        CTestSeam& seam = CTestSeam::Get();
        seam.AnswerFileDialog(IDOK, Description());
        seam.AnswerFileDialog(IDOK, Source());
        // Scripted by hand instead of through ScriptNew, because the obstacle has to be planted
        // inside the dialog, before the usual answer is given. Capturing by reference is enough
        // here: New runs within the same pass of the loop.
        seam.ExpectDialog<CArchiveParamsDlg>([&](CArchiveParamsDlg& d) {
            c.plant();
            return Answer({"1000"})(d);
        });
        seam.AnswerMessageBox(IDOK);
        run.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(seam.MessageBoxes()[0].style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
        EXPECT_EQ(Contents(dir / "out"), c.out);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

// The archive opened before is gone from the engine once New has begun: the
// window shows none after a New that does not finish, and Unpack is off.
TEST_F(NewCommand, ANewThatDoesNotFinishShowsNoArchiveAndTurnsUnpackOff) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string status;
    };
    // Each script prepares the disk and queues its answers in one go. In the first case the
    // description is the source itself, a file that exists, so the save dialog's question comes
    // ahead of the refusal and two answers are needed.
    const Case cases[] = {
        {"refused: the description would be the file to split",
         [&] {
             ScriptNew(Source(), Source(), {"1000"});
             CTestSeam::Get().AnswerMessageBox(IDYES); // the save dialog: replace it?
             CTestSeam::Get().AnswerMessageBox(IDOK);
         },
         "Error Creating Vesk Archive"},
        {"cancelled at the second disk",
         [&] {
             ScriptNew(Description(), Source(), {"1000", false, true});
             CTestSeam::Get().AnswerMessageBox(IDOK);
             CTestSeam::Get().AnswerMessageBox(IDCANCEL);
         },
         "Vesk Archive Aborted"},
        {"failed: a folder at a piece's name",
         [&] {
             std::filesystem::create_directory(Out("photos.003"));
             ScriptNew(Description(), Source(), {"1000"});
             CTestSeam::Get().AnswerMessageBox(IDOK);
         },
         "Error Creating Vesk Archive"},
        {"No to replacing a piece",
         [&] {
             WriteBytes(Out("photos.002"), "keep");
             ScriptNew(Description(), Source(), {"1000"});
             CTestSeam::Get().AnswerMessageBox(IDNO);
         },
         "Vesk Archive Aborted"},
    };
    // The earlier archive lives in a folder of its own, which EmptyOut does not touch, so it is
    // written once for all cases. Its description is enough to open it: no pieces are put beside
    // it.
    std::filesystem::create_directory(dir / "old");
    WriteBytes(dir / "old/old.vsk", BinaryDescription("old.bin", 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        WriteBytes(Source(), PatternBytes(2500));
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "old/old.vsk");
        run.Open();
        // One row for the source and two for the pieces. These are assertions because the checks
        // after New would mean nothing if no archive had been open before it.
        ASSERT_EQ(run.Rows().size(), 3u);
        ASSERT_TRUE(run.UnpackEnabled());

        // Called after Open, since Open takes its own file dialog answer from the same queue, and
        // after EmptyOut, which would delete what the script plants.
        c.script();
        run.New();

        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        EXPECT_EQ(run.Status(), c.status);
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_EQ(run.Doc().GetTitle(), "Untitled");
        EXPECT_EQ(run.Frame().GetWindowText(), "Untitled - Vesk");
        EXPECT_FALSE(run.UnpackEnabled());
        EXPECT_EQ(run.Engine().m_nPieceCount, 0u);
        // The source is compared in full in every case, above all for the one in which it was also
        // chosen as the description and the save dialog got a Yes.
        EXPECT_EQ(ReadBytes(Source()), PatternBytes(2500));
    }
}

TEST_F(NewCommand, AFileThatCannotBeWrittenDuringTheRunEndsItWithThePathAndTheReason) {
    const std::string source = PatternBytes(2500);
    // A description name that leaves no room for a piece number.
    const std::string longStem = std::string(250, 'x') + ".a";
    struct Case {
        const char* name;
        std::string description;
        // Three pieces advance the bar by 33 each, so 66 means that two are written and the third
        // is still to come. The value -1 is no position of the bar and leaves the folder out.
        int folderAtValue; // the bar position at which a folder takes photos.003's name, or -1
        std::string box;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"a name too long for the file system",
         Out(longStem + ".vsk"),
         -1,
         Out(longStem + ".001") + "\nFile name too long\n\nNothing was written. " + kCheckTheDisk,
         {}},
        {"a folder that appears at the third piece's name",
         Description(),
         66,
         Out("photos.003") +
             "\nNot a regular file (a folder); only a file or a link is replaced\n\nNo "
             "description was written; the 2 pieces written so far stay on their disks. Move it "
             "out of the way or choose another folder or name, and start again.",
         {"photos.001", "photos.002", "photos.003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RunningApp run;
        EmptyOut();
        WriteBytes(Source(), source);
        run.Frame().ShowProgressBar();
        BarRecorder bar(run);
        bar.Watch([&](int value) {
            // At this moment the check made before the first piece is long past, so the folder is
            // met when photos.003 itself is to be written, and the message can speak of the two
            // pieces already there.
            if (value == c.folderAtValue) {
                std::filesystem::create_directory(Out("photos.003"));
            }
        });
        ScriptNew(c.description, Source(), {"1000"});
        CTestSeam::Get().AnswerMessageBox(IDOK);
        run.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
        EXPECT_EQ(run.Bar()->Value(), 0);
        // In the second case photos.003 in the set is the planted folder and not a piece. In the
        // first the set is empty, as the run failed at its first name.
        EXPECT_EQ(Files(dir / "out"), c.files);
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

} // namespace
