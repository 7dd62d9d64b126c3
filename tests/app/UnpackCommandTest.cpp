// The Unpack command driven as a user drives it: the save dialog, the next-disk
// dialog (typed into or browsed with the folder picker), the progress bar and
// the closing texts; checked on what the window shows and what the output holds.
#include "RunningApp.h"

#ifndef _WIN32
#include "../dialogs/FolderPicker.h"
#endif
#include "AppTestHelpers.h"
#include "FolderContents.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "dialogs/NextDiskDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/Memory.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace dialog_test;
using namespace testing_support;
using Rows = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

#ifndef _WIN32
mode_t CurrentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
#endif

std::string PieceName(unsigned n) {
    std::string digits = std::to_string(n);
    return "photos." + std::string(3 - digits.size(), '0') + digits;
}

// What the next-disk dialog showed, and what the bar showed meanwhile.
struct Prompt {
    std::string pieceName;
    std::string path;
    int bar = -1;
};

class UnpackCommand : public ::testing::Test {
protected:
    // An archive of n pieces of length bytes (the last one 37 bytes shorter)
    // in arc/, opened through the Open command.
    void MakeArchive(unsigned n, const std::string& storedName = "photos.bin",
                     std::size_t length = 100) {
        fs::create_directories(dir / "arc");
        fs::create_directories(dir / "out");
        original = PatternBytes(length * n - 37);
        for (unsigned i = 0; i < n; ++i) {
            WriteBytes(Piece(i + 1), original.substr(length * i, length));
        }
        WriteBytes(dir / "arc/photos.vsk", BinaryDescription(storedName, n));
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
        app.Open();
        ASSERT_EQ(app.Status(), "Vesk Archive Loaded");
        // The bar exists before the run, so that every position it takes is seen.
        app.Frame().ShowProgressBar();
        // The bar takes the pieces' steps alone: the timer that moves it on
        // within a piece would fire whenever a piece takes longer than its
        // tick (on a busy machine) and add positions of its own.
        app.Frame().SetCopyTick(0);
        if (!watching) {
            app.Bar()->OnValueChanged([this](int value) { positions.push_back(value); });
            watching = true;
        }
    }
    std::string Piece(unsigned n) const { return dir / ("arc/" + PieceName(n)); }
    std::string Output() const { return dir / "out/photos.bin"; }
    // Moves piece n into the directory sub, which is made if need be.
    std::string MovePiece(unsigned n, const std::string& sub) const {
        fs::create_directories(dir / sub);
        fs::rename(Piece(n), dir / (sub + "/" + PieceName(n)));
        return dir / sub;
    }
    // The next prompt: records it, then the user types dirToType (replacing
    // what the field held) and presses OK, or presses Cancel.
    void ExpectPrompt(const std::string& dirToType, int button = IDOK) {
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>([=, this](CNextDiskDlg& dlg) {
            prompts.push_back(
                {Text(dlg, IDC_NEXT_PIECE_NAME), Text(dlg, IDC_NEXT_PATH), app.Bar()->Value()});
            dlg.GetDlgItem(IDC_NEXT_PATH)->SetWindowText("");
            Type(dlg, IDC_NEXT_PATH, dirToType);
            return button;
        });
    }
    std::vector<int> Steps(int from, int to) const {
        std::vector<int> values;
        for (int i = from; i <= to; ++i) {
            values.push_back(i);
        }
        return values;
    }
    // The next case of a table starts with no output, no archive and no
    // second disk from the case before.
    void RemoveEarlierRun() const {
        fs::remove_all(dir / "out");
        fs::remove_all(dir / "arc");
        fs::remove_all(dir / "disk2");
    }
    Rows ExpectedRows(unsigned n) const {
        Rows rows{{"photos.bin", "Vesked File"}};
        for (unsigned i = 1; i <= n; ++i) {
            rows.push_back({PieceName(i), ""});
        }
        return rows;
    }

    TempDir dir;
    RunningApp app;
    std::string original;
    std::vector<int> positions;
    std::vector<Prompt> prompts;
    bool watching = false;
};

TEST_F(UnpackCommand, AllPiecesBesideTheDescriptionJoinWithoutAQuestion) {
    struct Case {
        unsigned pieces;
        std::vector<int> positions;
    };
    std::vector<int> three = Steps(1, 99);
    three.insert(three.end(), {100, 0});
    const Case cases[] = {{3, three}, {1, {100, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces);
        CTestSeam::Get().Reset();
        positions.clear();
        fs::remove_all(dir / "out");
        fs::remove_all(dir / "arc"); // the pieces of the archive before would lie beside
        MakeArchive(c.pieces);
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        app.Unpack();

        EXPECT_EQ(ReadBytes(Output()), original);
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(app.Rows(), ExpectedRows(c.pieces));
        EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
        EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());

        const CTestSeam::FileDialogCall& save = CTestSeam::Get().FileDialogs().back();
        EXPECT_FALSE(save.bOpen);
        EXPECT_EQ(save.title, "Unpack File");
        EXPECT_EQ(save.initialName, "photos.bin");
        EXPECT_EQ(save.initialDir, "");
        EXPECT_EQ(save.defaultExt, "");
        EXPECT_EQ(save.flags & ~OFN_EXPLORER, OFN_OVERWRITEPROMPT);
        const std::vector<std::pair<std::string, std::string>> filters = {
            {"All Files (*.*)", "*.*"}};
        EXPECT_EQ(save.filters, filters);
    }
}

TEST_F(UnpackCommand, MissingPiecesAreAskedForAndTakenOnceFromTheDirectoryGiven) {
    MakeArchive(4);
    const std::string disk1 = MovePiece(1, "disk1");
    const std::string disk3 = MovePiece(3, "disk3");
    // A stray fourth piece on the third disk: the fourth is looked for in the
    // archive's own directory first, where the real one lies.
    WriteBytes(disk3 + "/" + PieceName(4), "not this one");
    CTestSeam::Get().AnswerFileDialog(IDOK, Output());
    ExpectPrompt(disk1);
    ExpectPrompt(disk3);
    app.Unpack();

    ASSERT_EQ(prompts.size(), 2u);
    // The first piece: the output's directory is proposed, no steps yet.
    // The name as it is: file names on this system have case.
    EXPECT_EQ(prompts[0].pieceName, AsPromptShowsIt("photos.001"));
    EXPECT_EQ(prompts[0].path, dir / "out");
    EXPECT_EQ(prompts[0].bar, 0);
    // The third: the directory confirmed last is proposed; the first piece's
    // steps were counted once.
    EXPECT_EQ(prompts[1].pieceName, AsPromptShowsIt("photos.003"));
    EXPECT_EQ(prompts[1].path, disk1);
    EXPECT_EQ(prompts[1].bar, 50);
    EXPECT_EQ(ReadBytes(Output()), original);
    std::vector<int> expected = Steps(1, 100);
    expected.push_back(0);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
}

// The picker opens at the folder the next-disk field shows, wherever the
// program was started from, and the folder picked there is where the piece is
// looked for.
TEST_F(UnpackCommand, TheFolderPickerPointsTheDialogAtTheDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "the folder picker's rows are double-clicked through Qt's list widget "
                    "(tests/dialogs/FolderPicker.h), which has no Windows half yet";
#else
    const std::string top = fs::path(dir.Path()).filename().string();
    struct Case {
        const char* name;
        std::string typed; // "" keeps the folder proposed, the output's
        std::string opensAt;
        std::vector<std::string> walk; // rows double-clicked in the picker
    };
    const Case cases[] = {
        {"the folder proposed: up from it, then down to the disk", "", dir / "out", {top, "disk2"}},
        {"a folder typed before browsing", dir.Path(), dir.Path(), {"disk2"}},
        {"a folder typed that does not exist: where the user chose last",
         dir / "nowhere",
         dir / "out",
         {top, "disk2"}},
    };
    // The current folder is one the picker has no reason to show.
    const fs::path saved = fs::current_path();
    const fs::path root = PathOf(dir.Path()).root_path();
    fs::current_path(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RemoveEarlierRun();
        MakeArchive(2);
        MovePiece(2, "disk2");
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        std::string field;
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
            if (!c.typed.empty()) {
                dlg.GetDlgItem(IDC_NEXT_PATH)->SetWindowText("");
                Type(dlg, IDC_NEXT_PATH, c.typed);
            }
            CTestSeam::Get().ExpectDialog([&](CWnd& picker) {
                for (const std::string& row : c.walk) {
                    folder_picker::DoubleClick(picker, row);
                }
                return static_cast<int>(IDOK);
            });
            Click(dlg, IDC_NEXT_BROWSE);
            field = Text(dlg, IDC_NEXT_PATH);
            return IDOK;
        });
        app.Unpack();

        const std::vector<CTestSeam::FileDialogCall>& dialogs = CTestSeam::Get().FileDialogs();
        ASSERT_EQ(dialogs.size(), 3u); // open, save, the picker
        EXPECT_EQ(dialogs[2].startDir, c.opensAt);
        EXPECT_EQ(field, dir / "disk2");
        EXPECT_EQ(ReadBytes(Output()), original);
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_FALSE(fs::exists(dir / "disk2/Buffer"));
        EXPECT_EQ(fs::current_path(), root);
    }
    fs::current_path(saved);
#endif
}

TEST_F(UnpackCommand, CancelAtTheThirdPieceStopsAndUnpackStaysAvailable) {
    MakeArchive(4);
    const std::string disk3 = MovePiece(3, "disk3");
    CTestSeam::Get().AnswerFileDialog(IDOK, Output());
    ExpectPrompt("", IDCANCEL);
    app.Unpack();

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].pieceName, AsPromptShowsIt("photos.003"));
    EXPECT_EQ(prompts[0].bar, 50);
    EXPECT_EQ(app.Status(), "Aborted Unpacking Vesk Archive");
    EXPECT_EQ(app.Rows(), ExpectedRows(4));
    EXPECT_EQ(app.Bar()->Value(), 0);

    // The command is still there: the next run, with the disk given, joins all.
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/again.bin");
    ExpectPrompt(disk3);
    app.Unpack();
    EXPECT_EQ(ReadBytes(dir / "out/again.bin"), original);
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
}

TEST_F(UnpackCommand, CancelInTheSaveDialogStartsNothing) {
    fs::create_directories(dir / "arc");
    WriteBytes(dir / "arc/photos.vsk", BinaryDescription("photos.bin", 2));
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
    app.Open();
    CTestSeam::Get().AnswerFileDialog(IDCANCEL);
    app.Unpack();
    EXPECT_EQ(app.Status(), "Unpack Vesk Archive Aborted");
    EXPECT_EQ(app.Bar(), nullptr);
    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
}

TEST_F(UnpackCommand, NoMemoryIsToldForTheFirstPieceOnlyAndEndsInErrors) {
    struct Case {
        int failingPiece;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {1, {"Unable to allocate memory.  Lower maximum memory to allocate in settings."}},
        {2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingPiece);
        CTestSeam::Get().Reset();
        fs::remove_all(dir / "out");
        MakeArchive(3);
        int calls = 0;
        platform::SetAllocationFailure([&](std::size_t) { return ++calls == c.failingPiece; });
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        if (!c.boxes.empty()) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        app.Unpack();
        platform::SetAllocationFailure({});

        std::vector<std::string> boxes;
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            boxes.push_back(box.text);
            EXPECT_EQ(box.caption, "Vesk");
            EXPECT_EQ(box.style, MB_OK);
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
        EXPECT_EQ(app.Bar()->Value(), 0);
        EXPECT_EQ(app.Rows(), ExpectedRows(3));
        EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
    }
}

TEST_F(UnpackCommand, OnlyTheLastComponentOfTheStoredNameIsProposed) {
    const std::pair<std::string, std::string> cases[] = {
        {"../../.config/autostart/evil.desktop", "evil.desktop"},
        {"/etc/cron.d/job", "job"},
        {"C:\\GAMES\\photos.bin", "photos.bin"},
        {"..", ""},
    };
    fs::create_directories(dir / "arc");
    for (const auto& [stored, proposed] : cases) {
        SCOPED_TRACE(stored);
        CTestSeam::Get().Reset();
        WriteBytes(dir / "arc/photos.vsk", BinaryDescription(stored, 1));
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
        app.Open();
        CTestSeam::Get().AnswerFileDialog(IDCANCEL);
        app.Unpack();
        EXPECT_EQ(CTestSeam::Get().FileDialogs().back().initialName, proposed);
    }
}

TEST_F(UnpackCommand, RefusalsAreExplainedAndCreateNothing) {
    struct Case {
        const char* name;
        std::string description; // "" keeps the three-piece archive
        std::string output;      // relative to the test directory
        std::string box;
    };
    const Case cases[] = {
        {"no pieces", BinaryDescription("photos.bin", 0), "out/photos.bin",
         "This archive records no pieces: there is nothing to unpack."},
        {"over a piece", "", "arc/photos.002",
         "The output file would replace the archive's description, its checksum file or one "
         "of its pieces. Choose another name or folder."},
        {"over the description", "", "arc/photos.vsk",
         "The output file would replace the archive's description, its checksum file or one "
         "of its pieces. Choose another name or folder."},
        {"output cannot be created", "", "missing/photos.bin",
#ifdef _WIN32
         "Error creating output file.\nPath not found"},
#else
         "Error creating output file.\nNo such file or directory"},
#endif
        {"a folder at the output's name", "", "out",
         dir / "out" +
             "\nNot a regular file (a folder); only a file or a link is replaced\n\nNothing was "
             "written. Choose another name or folder for the output."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        fs::remove_all(dir / "out");
        fs::remove_all(dir / "arc");
        positions.clear();
        MakeArchive(3);
        if (!c.description.empty()) {
            WriteBytes(dir / "arc/photos.vsk", c.description);
            CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
            app.Open();
        }
        const std::string pieceBefore = ReadBytes(Piece(2));
        const std::string descriptionBefore = ReadBytes(dir / "arc/photos.vsk");
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / c.output);
        if (fs::exists(dir / c.output)) {
            CTestSeam::Get().AnswerMessageBox(IDYES); // replace it?
        }
        CTestSeam::Get().AnswerMessageBox(IDOK);
        app.Unpack();

        EXPECT_EQ(CTestSeam::Get().MessageBoxes().back().text, c.box);
        EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
        EXPECT_EQ(ReadBytes(Piece(2)), pieceBefore);
        EXPECT_EQ(ReadBytes(dir / "arc/photos.vsk"), descriptionBefore);
        EXPECT_FALSE(fs::exists(dir / "out/photos.bin"));
        EXPECT_EQ(app.Bar()->Value(), 0);
    }
}

TEST_F(UnpackCommand, AFullDiskEndsTheRunAndKeepsTheEarlierFile) {
    // 89,963 bytes to join onto a disk of 64 KB.
    MakeArchive(3, "photos.bin", 30000);
    SmallDisk disk(64);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    const std::string output = disk / "photos.bin";
    const struct {
        const char* name;
        bool earlier;
        std::string outcome;
        FolderContents after;
    } cases[] = {
        {"an earlier file",
         true,
         "Nothing was joined: the earlier " + output + " was kept as it was.",
         {{"photos.bin", "the earlier photos.bin"}}},
        {"no earlier file", false, "Nothing was written: " + output + " was not made.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        fs::remove(output);
        if (c.earlier) {
            WriteBytes(output, "the earlier photos.bin");
        }
        CTestSeam::Get().AnswerFileDialog(IDOK, output);
        if (c.earlier) {
            CTestSeam::Get().AnswerMessageBox(IDYES); // the save dialog: replace it?
        }
        CTestSeam::Get().AnswerMessageBox(IDOK);
        app.Unpack();

        const auto& box = CTestSeam::Get().MessageBoxes().back();
        EXPECT_EQ(box.text, output + "\nNo space left on device\n\n" + c.outcome +
                                " Check the disks and the folder, and unpack again.");
        EXPECT_EQ(box.caption, "Vesk");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
        EXPECT_EQ(app.Bar()->Value(), 0);
        EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
        EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
        // Neither a temporary nor a part of the file is left.
        EXPECT_EQ(Contents(disk.Path()), c.after);
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
    }
}

// The disk has room for the joined file only without the earlier one: the
// user is told before the join, and the earlier file goes first or stays.
TEST_F(UnpackCommand, AnOutputWithRoomForOneCopyIsToldBeforeTheEarlierFileGoesFirst) {
    MakeArchive(3, "photos.bin", 30000); // 89,963 bytes to join
    SmallDisk disk(128);
    if (!disk.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    const std::string output = disk / "photos.bin";
    const std::string earlier = PatternBytes(60000, 9);
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        CTestSeam::Get().Reset();
        WriteBytes(output, earlier);
        CTestSeam::Get().AnswerFileDialog(IDOK, output);
        CTestSeam::Get().AnswerMessageBox(IDYES); // the save dialog: replace it?
        CTestSeam::Get().AnswerMessageBox(answer);
        app.Unpack();

        ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 2u);
        const auto& box = CTestSeam::Get().MessageBoxes()[1];
        EXPECT_EQ(box.text, disk.Path() + " has room for one copy only: the earlier " + output +
                                " goes first, before the pieces are joined, and is not kept if "
                                "unpacking fails.\n\nUnpack all the same?");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        if (answer == IDCANCEL) {
            EXPECT_EQ(app.Status(), "Unpack Vesk Archive Aborted");
            EXPECT_TRUE(ReadBytes(output) == earlier);
        } else {
            EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
            EXPECT_TRUE(ReadBytes(output) == original);
        }
        EXPECT_EQ(Files(disk.Path()), std::set<std::string>{"photos.bin"});
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
    }
}

// An earlier file at the output's name is replaced only by a complete one:
// every other ending leaves it byte for byte as it was.
TEST_F(UnpackCommand, AnEarlierOutputStaysAsItWasUntilTheNewOneIsComplete) {
    const std::string earlier = "the earlier photos.bin";
    int calls = 0; // allocations of transfer buffers
    struct Case {
        const char* name;
        bool link; // the output's name is a link to keep.txt beside out/
        std::function<void()> script;
        std::string status;
        bool replaced;
    };
    const Case cases[] = {
        {"complete", false, [] {}, "Vesk Archive Unpacked", true},
        {"complete over a link: the link is replaced, not followed", true, [] {},
         "Vesk Archive Unpacked", true},
        {"Cancel in the next-disk dialog", false,
         [&] {
             MovePiece(2, "disk2");
             ExpectPrompt("", IDCANCEL);
         },
         "Aborted Unpacking Vesk Archive", false},
        {"No to a piece of the wrong length", true,
         [&] {
             fs::resize_file(PathOf(Piece(2)), 80);
             CTestSeam::Get().AnswerMessageBox(IDNO);
         },
         "Aborted Unpacking Vesk Archive", false},
        {"no memory for the second piece", false,
         [&] {
             calls = 0;
             platform::SetAllocationFailure([&](std::size_t) { return ++calls == 2; });
         },
         "Errors Unpacking Vesk Archive", false},
    };
    std::string linkCasesLeft; // where the system makes no links
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RemoveEarlierRun();
        MakeArchive(3);
        WriteBytes(dir / "keep.txt", earlier);
        if (c.link) {
            std::error_code error;
            fs::create_symlink("../keep.txt", PathOf(Output()), error);
            if (error) {
                linkCasesLeft += std::string(linkCasesLeft.empty() ? "" : "; ") + c.name;
                continue;
            }
        } else {
            WriteBytes(Output(), earlier);
            fs::permissions(Output(), fs::perms(0640));
        }
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        CTestSeam::Get().AnswerMessageBox(IDYES); // the save dialog: replace it?
        c.script();
        app.Unpack();
        platform::SetAllocationFailure({});

        EXPECT_EQ(app.Status(), c.status);
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        EXPECT_EQ(ReadBytes(dir / "keep.txt"), earlier);
        const std::string before = c.link ? "link to ../keep.txt" : earlier;
        EXPECT_EQ(Contents(dir / "out"),
                  (FolderContents{{"photos.bin", c.replaced ? original : before}}));
#ifndef _WIN32 // Windows files have no mode of owner, group and others
        if (!fs::is_symlink(Output())) {
            // The file that replaced one keeps its mode.
            EXPECT_EQ(fs::status(Output()).permissions() & fs::perms::all,
                      c.link && c.replaced ? fs::perms(0666 & ~CurrentUmask()) : fs::perms(0640));
        }
#endif
    }
    if (!linkCasesLeft.empty()) {
        GTEST_SKIP() << "this system makes no symbolic links (Wine does not), so these cases ran "
                        "on Linux only: "
                     << linkCasesLeft;
    }
}

TEST_F(UnpackCommand, APieceOfTheWrongLengthIsJoinedOnlyWhenTheUserSaysSo) {
    const std::string nothing = "nothing is written.";
    const auto question = [](const std::string& sentence, const std::string& stays) {
        return sentence +
               "\n\nJoin it anyway? The joined file may then be damaged. No stops "
               "unpacking, and " +
               stays;
    };
    // Piece 2 cut to 80 bytes: shorter than piece 1 and, in four pieces, than
    // piece 3; the last piece of 63 bytes is not longer than it.
    const std::string short2 = "photos.001 is 100 bytes long, but photos.002 only 80 bytes: "
                               "photos.002 is probably cut short.";
    const std::string long3 = "photos.003 is 100 bytes long, but photos.002 only 80 bytes: "
                              "photos.002 is probably cut short.";
    struct Case {
        const char* name;
        unsigned pieces;
        bool elsewhere; // the short piece lies in disk2/, given in the next-disk dialog
        std::vector<int> answers;
        std::vector<std::string> boxes;
        std::string status;
    };
    const Case cases[] = {
        {"Yes joins it", 3, false, {IDYES}, {question(short2, nothing)}, "Vesk Archive Unpacked"},
        {"No stops and writes nothing",
         3,
         false,
         {IDNO},
         {question(short2, nothing)},
         "Aborted Unpacking Vesk Archive"},
        {"each piece is asked about: the one after it does not fit either",
         4,
         false,
         {IDYES, IDYES},
         {question(short2, nothing), question(long3, nothing)},
         "Vesk Archive Unpacked"},
        {"Yes, then No at the next piece",
         4,
         false,
         {IDYES, IDNO},
         {question(short2, nothing), question(long3, nothing)},
         "Aborted Unpacking Vesk Archive"},
        {"Yes joins it from the folder it was found in",
         3,
         true,
         {IDYES},
         {question(short2, nothing)},
         "Vesk Archive Unpacked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RemoveEarlierRun();
        MakeArchive(c.pieces);
        fs::resize_file(PathOf(Piece(2)), 80);
        const std::string joined = original.substr(0, 180) + original.substr(200);
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        if (c.elsewhere) {
            ExpectPrompt(MovePiece(2, "disk2"));
        }
        for (int answer : c.answers) {
            CTestSeam::Get().AnswerMessageBox(answer);
        }
        app.Unpack();

        std::vector<std::string> boxes;
        for (const auto& box : CTestSeam::Get().MessageBoxes()) {
            boxes.push_back(box.text);
            EXPECT_EQ(box.caption, "Vesk");
            EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(app.Status(), c.status);
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        EXPECT_EQ(prompts.size(), c.elsewhere ? 1u : 0u);
        prompts.clear();
        if (c.status == "Vesk Archive Unpacked") {
            EXPECT_EQ(Contents(dir / "out"), (FolderContents{{"photos.bin", joined}}));
        } else {
            EXPECT_TRUE(Contents(dir / "out").empty());
        }
        EXPECT_EQ(app.Engine().m_bIgnoreLengths, 0);
    }
}

TEST_F(UnpackCommand, APieceThatIsThereButCannotBeReadIsExplainedBeforeTheNextDiskIsAskedFor) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        std::string reason;
        std::string kind;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { fs::create_directory(path); },
#ifdef _WIN32 // the file layer says what it is, not the system's "Access is denied"
         "Not a regular file (a folder)",
#else
         "Is a directory",
#endif
         "a folder"},
    // Refused without waiting for a writer.
#ifndef _WIN32 // Windows keeps no FIFOs among its files
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         "Not a regular file (a FIFO)", "a FIFO"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        RemoveEarlierRun();
        MakeArchive(3);
        const std::string disk2 = MovePiece(2, "disk2");
        c.plant(Piece(2)); // in the piece's place
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        CTestSeam::Get().AnswerMessageBox(IDOK);
        std::size_t boxesBeforePrompt = 0;
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
            boxesBeforePrompt = CTestSeam::Get().MessageBoxes().size();
            dlg.GetDlgItem(IDC_NEXT_PATH)->SetWindowText("");
            Type(dlg, IDC_NEXT_PATH, disk2);
            return IDOK;
        });
        app.Unpack();

        ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
        const auto& box = CTestSeam::Get().MessageBoxes()[0];
        EXPECT_EQ(box.text, Piece(2) + "\n" + c.reason +
                                "\n\nThe piece is there but cannot be read. Give the folder of "
                                "another copy in the next window, or Cancel to stop.");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxesBeforePrompt, 1u);
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(ReadBytes(Output()), original);
        EXPECT_EQ(Contents(dir / "arc")["photos.002"], c.kind);
    }
}

TEST_F(UnpackCommand, AFolderGivenForTheNextDiskWhereTheOutputWouldTakeAPiecesNameIsRefused) {
    MakeArchive(3);
    const std::string pieceBefore = ReadBytes(Piece(3));
    MovePiece(2, "disk2");
    // photos.003 in out/: once out/ is where pieces are looked for, piece 3
    // would be looked for in the output itself.
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.003");
    ExpectPrompt(dir / "out");
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.Unpack();

    std::vector<std::string> boxes;
    for (const auto& box : CTestSeam::Get().MessageBoxes()) {
        boxes.push_back(box.text);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The output file would replace the archive's description, its "
                         "checksum file or one of its pieces. Choose another name or folder."});
    EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
    EXPECT_TRUE(Contents(dir / "out").empty());
    EXPECT_EQ(ReadBytes(Piece(3)), pieceBefore);
    EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
}

TEST_F(UnpackCommand, ANextPieceBesideTheLastOneWarnsThatTheDescriptionMayCountTooFew) {
    struct Case {
        const char* name;
        std::string lastFolder; // "" for arc/
    };
    const Case cases[] = {{"beside the description", ""}, {"on the last disk", "disk3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        fs::remove_all(dir / "out");
        fs::remove_all(dir / "arc");
        fs::remove_all(dir / "disk3");
        MakeArchive(3);
        std::string folder = dir / "arc";
        CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        if (!c.lastFolder.empty()) {
            folder = MovePiece(3, c.lastFolder);
            ExpectPrompt(folder);
        }
        WriteBytes(folder + "/photos.004", "the end of the file");
        CTestSeam::Get().AnswerMessageBox(IDOK);
        app.Unpack();

        ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
        const auto& box = CTestSeam::Get().MessageBoxes()[0];
        EXPECT_EQ(box.text, Output() +
                                " was unpacked, but photos.004 lies beside the last piece "
                                "in " +
                                folder +
                                ".\nThe description may record too few pieces, so the file "
                                "may be missing its end. It was kept: check that it is "
                                "complete.");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(Contents(dir / "out"), (FolderContents{{"photos.bin", original}}));
    }
}

} // namespace
