// New and Unpack onto disks that each mount at a folder of their own, as USB
// sticks do: a made-up mount table whose mount points are temporary folders
// says which disks are in, and the tests change it while a question is open,
// as a user pulls one stick and plugs in the next. Checked on the questions
// asked, what each disk holds and what the joined file holds.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "FolderContents.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "dialogs/NextDiskDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/FrameTestDriver.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using namespace testing_support;
namespace fs = std::filesystem;

struct Params {
    std::string size;
    bool include = false;
    bool prompt = true;
    bool checksums = false;
};

std::function<int(CArchiveParamsDlg&)> Answer(const Params& p) {
    return [p](CArchiveParamsDlg& d) {
        AnswerSizeInBytes(d, p.size, p.include, p.prompt, p.checksums);
        return IDOK;
    };
}

std::string Disk(int n) {
    return "Insert Blank Disk to Continue.\nThis will be Disk " + std::to_string(n);
}

std::string PieceName(unsigned n) {
    return "photos.00" + std::to_string(n);
}

// A made-up system whose mount table the test writes: each disk a folder,
// removable when below media/. Disks "pulled" are taken out of the table.
class FakeDisks {
public:
#ifdef _WIN32
    static constexpr bool kPossible = false;
    static constexpr const char* kWhyNot =
        "Windows has no mount table to make up: it lists its drives itself, and no folder can "
        "be mounted as a disk for a test";
#else
    static constexpr bool kPossible = true;
    static constexpr const char* kWhyNot = "";
#endif

    explicit FakeDisks(const TempDir& dir) : m_dir(dir) {
        fs::create_directories(m_dir / "sys");
        fs::create_directories(m_dir / "by-label");
        platform::MountedVolumes::Sources sources;
        sources.mountInfo = m_dir / "mountinfo";
        sources.sysDevBlock = m_dir / "sys";
        sources.byLabel = m_dir / "by-label";
        sources.removablePlaces = {m_dir / "media/", "/tmp/vesk-disk-"};
        m_previous = platform::MountedVolumes::SetSources(sources);
        Write();
    }
    ~FakeDisks() {
        platform::MountedVolumes::SetSources(m_previous);
    }
    FakeDisks(const FakeDisks&) = delete;
    FakeDisks& operator=(const FakeDisks&) = delete;

    // A stick at media/u/NAME, made when it is first plugged in.
    std::string Stick(const std::string& name) const {
        return m_dir / ("media/u/" + name);
    }
    void PlugIn(const std::string& name) {
        fs::create_directories(Stick(name));
        Mount(Stick(name));
    }
    // Any folder as a mounted disk (a small tmpfs, say).
    void Mount(const std::string& mountPoint) {
        m_mounted[mountPoint] = "8:" + std::to_string(16 * ++m_next);
        Write();
    }
    // The stick is taken out: gone from the table and its folder with it.
    void Pull(const std::string& name) {
        m_mounted.erase(Stick(name));
        fs::rename(Stick(name), m_dir / ("pulled-" + name));
        Write();
    }
    // ... and put back in.
    void PlugBack(const std::string& name) {
        fs::rename(m_dir / ("pulled-" + name), Stick(name));
        Mount(Stick(name));
    }

private:
    void Write() const {
        std::string table = "20 1 8:1 / " + m_dir.Path() + " rw - ext4 /dev/sda1 rw\n";
        int n = 30;
        for (const auto& [point, id] : m_mounted) {
            table += std::to_string(n++) + " 20 " + id + " / " + point + " rw - vfat /dev/sdx rw\n";
        }
        WriteBytes(m_dir / "mountinfo", table);
    }

    const TempDir& m_dir;
    platform::MountedVolumes::Sources m_previous;
    std::map<std::string, std::string> m_mounted;
    int m_next = 1;
};

class SeveralDisksCommand : public ::testing::Test {
protected:
    std::string Source() const { return dir / "photos.bin"; }
    void ScriptNew(const std::string& description, const Params& p) {
        CTestSeam& seam = CTestSeam::Get();
        seam.AnswerFileDialog(IDOK, description);
        seam.AnswerFileDialog(IDOK, Source());
        seam.ExpectDialog<CArchiveParamsDlg>(Answer(p));
    }
    // A box answered after what changes the disks meanwhile.
    void AnswerBox(int button, std::function<void()> meanwhile = {}) {
        CTestSeam::Get().AnswerMessageBox([=](const CTestSeam::MessageBoxCall&) {
            if (meanwhile) {
                meanwhile();
            }
            return button;
        });
    }
    // Unpacks the archive of description into out/joined.bin, each missing
    // or damaged piece looked for in the folders typed, in order.
    std::string Unpack(const std::string& description, const std::vector<std::string>& folders) {
        CTestSeam::Get().AnswerFileDialog(IDOK, description);
        app.Open();
        EXPECT_EQ(app.Status(), "Vesk Archive Loaded");
        fs::create_directories(dir / "out");
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/joined.bin");
        for (const std::string& folder : folders) {
            CTestSeam::Get().ExpectDialog<CNextDiskDlg>([folder](CNextDiskDlg& dlg) {
                dlg.GetDlgItem(IDC_NEXT_PATH)->SetWindowText("");
                Type(dlg, IDC_NEXT_PATH, folder);
                return IDOK;
            });
        }
        app.Unpack();
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        return fs::exists(dir / "out/joined.bin") ? ReadBytes(dir / "out/joined.bin") : "";
    }

    TempDir dir;
    RunningApp app;
};

std::string Propose(const std::string& what, const std::string& folder) {
    return "Write " + what + " to " + folder +
           "?\nA disk was just mounted there. No lets you choose another folder.";
}

TEST_F(SeveralDisksCommand, PiecesGoToTheStickJustPluggedInAndTheDescriptionBackToDisk1) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    for (const bool stick1StaysIn : {false, true}) {
        SCOPED_TRACE(stick1StaysIn ? "stick 1 stays plugged in" : "each stick pulled");
        CTestSeam::Get().Reset();
        fs::remove_all(dir / "media");
        fs::remove_all(dir / "out");
        FakeDisks disks(dir);
        disks.PlugIn("STICK1");
        const std::string source = PatternBytes(2500);
        WriteBytes(Source(), source);
        const std::string description = disks.Stick("STICK1") + "/photos.vsk";
        ScriptNew(description, {"1000", true});
        AnswerBox(IDOK); // disk 1 is in already
        AnswerBox(IDOK); // its blocks are larger than the cluster: packed anyway
        AnswerBox(IDOK, [&] {
            if (!stick1StaysIn) {
                disks.Pull("STICK1");
            }
            disks.PlugIn("STICK2");
        });
        AnswerBox(IDYES);
        AnswerBox(IDOK, [&] {
            disks.Pull("STICK2");
            disks.PlugIn("STICK3");
        });
        AnswerBox(IDYES);
        AnswerBox(IDOK, [&] {
            disks.Pull("STICK3");
            if (!stick1StaysIn) {
                disks.PlugBack("STICK1");
            }
        });
        if (!stick1StaysIn) {
            AnswerBox(IDYES);
        }
        app.New();

        std::vector<std::string> expected = {
            Disk(1),
            disks.Stick("STICK1") +
                " allocates in blocks of 4,096 bytes, more than the cluster size of 1 byte: the "
                "room kept for the description on disk 1 may be too small.\n\nPack anyway? To "
                "keep room by that size, Cancel and choose a cluster size of 4,096 bytes.",
            Disk(2),
            Propose("piece 2", disks.Stick("STICK2")),
            Disk(3),
            Propose("piece 3", disks.Stick("STICK3")),
            "Insert Disk 1 Again to Continue."};
        if (!stick1StaysIn) {
            // Put back, stick 1 is the disk just mounted.
            expected.push_back(Propose("the description", disks.Stick("STICK1")));
        }
        EXPECT_EQ(BoxTexts(), expected);
        EXPECT_EQ(app.Status(), "Vesk Archive Created");
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        // Piece 1 and the description on stick 1; stick 2 and 3 back in to look.
        EXPECT_EQ(Files(disks.Stick("STICK1")),
                  (std::set<std::string>{"photos.001", "photos.vsk"}));
        disks.PlugBack("STICK2");
        disks.PlugBack("STICK3");
        EXPECT_EQ(Files(disks.Stick("STICK2")), std::set<std::string>{"photos.002"});
        EXPECT_EQ(Files(disks.Stick("STICK3")), std::set<std::string>{"photos.003"});
        // Disk 1 holds no more than a disk's size.
        EXPECT_LE(fs::file_size(disks.Stick("STICK1") + "/photos.001") + fs::file_size(description),
                  1000u);
        EXPECT_EQ(Unpack(description, {disks.Stick("STICK2"), disks.Stick("STICK3")}), source);
    }
}

TEST_F(SeveralDisksCommand, WhenTheFolderIsGoneTheFolderPickerAsksAndNoThereToo) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.PlugIn("STICK1");
    WriteBytes(Source(), PatternBytes(1500));
    ScriptNew(disks.Stick("STICK1") + "/photos.vsk", {"1000"});
    AnswerBox(IDOK);
    // Two sticks at once: Vesk cannot tell which, so the picker asks.
    AnswerBox(IDOK, [&] {
        disks.Pull("STICK1");
        disks.PlugIn("STICK2");
        disks.PlugIn("OTHER");
    });
    AnswerBox(IDOK); // "... is not there any more"
    CTestSeam::Get().ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& picker) {
        picker.OpenDirectory(disks.Stick("STICK2"));
        return IDOK;
    });
    // The description's blank disk: one stick appears, but the user says No
    // and cancels in the picker: the run ends as at the prompt's Cancel.
    AnswerBox(IDOK, [&] { disks.PlugIn("STICK3"); });
    AnswerBox(IDNO);
    CTestSeam::Get().ExpectDialog<COldStyleFileDialog>(
        [](COldStyleFileDialog&) { return static_cast<int>(IDCANCEL); });
    app.New();

    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2], disks.Stick("STICK1") +
                            " is not there any more: its disk was taken out.\n\nChoose the "
                            "folder where the disk for piece 2 is mounted in the next window.");
    EXPECT_EQ(texts[3], "Insert Blank Disk for VESK (.vsk) file.");
    EXPECT_EQ(texts[4], Propose("the description", disks.Stick("STICK3")));
    EXPECT_EQ(CTestSeam::Get().FileDialogs().back().title, "Folder for the Description");
    EXPECT_EQ(app.Status(), "New Vesk Archive Aborted");
    EXPECT_EQ(Files(disks.Stick("STICK2")), std::set<std::string>{"photos.002"});
    EXPECT_TRUE(Files(disks.Stick("STICK3")).empty());
    EXPECT_TRUE(Files(disks.Stick("OTHER")).empty());
}

// The description's blank disk holds an earlier archive of the same name:
// asked about once. Yes replaces its description and removes its checksum
// file, so that it never judges these pieces; No writes no description and
// leaves both as they were.
TEST_F(SeveralDisksCommand, AnEarlierArchiveOnTheDescriptionsDiskIsAskedAbout) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        CTestSeam::Get().Reset();
        for (const char* left : {"media", "pulled-STICK1", "pulled-STICK2"}) {
            fs::remove_all(dir / left);
        }
        FakeDisks disks(dir);
        disks.PlugIn("STICK1");
        WriteBytes(Source(), PatternBytes(1500));
        ScriptNew(disks.Stick("STICK1") + "/photos.vsk", {"1000"});
        AnswerBox(IDOK);
        AnswerBox(IDOK, [&] {
            disks.Pull("STICK1");
            disks.PlugIn("STICK2");
        });
        AnswerBox(IDYES);
        AnswerBox(IDOK, [&] {
            disks.Pull("STICK2");
            disks.PlugIn("OLD");
            WriteBytes(disks.Stick("OLD") + "/photos.vsk", "an earlier description");
            WriteBytes(disks.Stick("OLD") + "/photos.vsk.sha256", "an earlier archive's checksums");
        });
        AnswerBox(IDYES);
        AnswerBox(answer);
        app.New();

        const std::vector<std::string> texts = BoxTexts();
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[3], "Insert Blank Disk for VESK (.vsk) file.");
        EXPECT_EQ(texts[4], Propose("the description", disks.Stick("OLD")));
        EXPECT_EQ(texts[5], "photos.vsk already exists in " + disks.Stick("OLD") +
                                ".\nReplace it? Yes replaces it and any other file of this "
                                "archive in the way; No stops and writes no description: the "
                                "pieces stay on their disks, and cannot be unpacked without it.");
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        const std::string old = disks.Stick("OLD");
        if (answer == IDYES) {
            EXPECT_EQ(app.Status(), "Vesk Archive Created");
            EXPECT_EQ(Files(old), std::set<std::string>{"photos.vsk"});
            EXPECT_EQ(ReadBytes(old + "/photos.vsk"),
                      std::string("VESK\x01\x01\x02\x00\x0a\x00photos.bin", 20));
        } else {
            EXPECT_EQ(app.Status(), "New Vesk Archive Aborted");
            EXPECT_EQ(Files(old), (std::set<std::string>{"photos.vsk", "photos.vsk.sha256"}));
            EXPECT_EQ(ReadBytes(old + "/photos.vsk"), "an earlier description");
            EXPECT_EQ(ReadBytes(old + "/photos.vsk.sha256"), "an earlier archive's checksums");
        }
        disks.PlugBack("STICK2");
        EXPECT_EQ(Files(disks.Stick("STICK2")), std::set<std::string>{"photos.002"});
    }
}

TEST_F(SeveralDisksCommand, ADiskWithoutRoomIsRefusedBeforeAnyByteAndTheNextOneTakesThePieces) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    SmallDisk first(64);
    SmallDisk second(64);
    if (!first.Mounted() || !second.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.Mount(first.Path());
    const std::string old(40 * 1024, 'o'); // not blank: 24 KiB left
    WriteBytes(first / "old.bin", old);
    const std::string source = PatternBytes(56 * 1024);
    WriteBytes(Source(), source);
    ScriptNew(first / "photos.vsk", {std::to_string(28 * 1024)});
    AnswerBox(IDOK);
    AnswerBox(IDYES, [&] { disks.Mount(second.Path()); }); // another disk
    AnswerBox(IDYES);
    AnswerBox(IDOK); // disk 2: the same disk again
    AnswerBox(IDOK); // the description's disk: still the same
    app.New();

    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "Disk 1 (" + first.Path() +
                            ") has room for 24,576 bytes, but piece 1 needs 28,672 bytes.\n\nPut "
                            "in another disk? Yes: put it in, then press Yes. No: write the "
                            "piece here anyway, or cancel.");
    EXPECT_EQ(texts[2], Propose("piece 1", second.Path()));
    EXPECT_EQ(app.Status(), "Vesk Archive Created");
    EXPECT_EQ(Contents(first.Path()), (FolderContents{{"old.bin", old}}));
    EXPECT_EQ(Files(second.Path()),
              (std::set<std::string>{"photos.001", "photos.002", "photos.vsk"}));
    EXPECT_EQ(ReadBytes(second / "photos.001") + ReadBytes(second / "photos.002"), source);
}

TEST_F(SeveralDisksCommand, ADiskThatFillsMidPieceGivesThePieceWholeToTheNextDisk) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    SmallDisk first(64);
    SmallDisk second(64);
    if (!first.Mounted() || !second.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.Mount(first.Path());
    const std::string source = PatternBytes(90 * 1024);
    WriteBytes(Source(), source);
    ScriptNew(first / "photos.vsk", {std::to_string(45 * 1024)});
    AnswerBox(IDOK);
    AnswerBox(IDOK);  // disk 2 is the same disk, with 19 KiB left
    AnswerBox(IDNO);  // not another disk ...
    AnswerBox(IDYES); // ... but write anyway: the disk fills up
    AnswerBox(IDOK);  // the disk filled up
    AnswerBox(IDOK, [&] { disks.Mount(second.Path()); });
    AnswerBox(IDYES);
    AnswerBox(IDOK, [&] {}); // the description: onto the second disk
    app.New();

    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[4], "Disk 2 (" + first.Path() +
                            ") filled up while piece 2 was written; what was written of it was "
                            "removed.\n\nPut in another disk: the piece is written whole there.");
    EXPECT_EQ(texts[5], Disk(2));
    EXPECT_EQ(texts[6], Propose("piece 2", second.Path()));
    EXPECT_EQ(app.Status(), "Vesk Archive Created");
    EXPECT_EQ(Files(first.Path()), std::set<std::string>{"photos.001"});
    EXPECT_EQ(Files(second.Path()), (std::set<std::string>{"photos.002", "photos.vsk"}));
    EXPECT_EQ(ReadBytes(first / "photos.001") + ReadBytes(second / "photos.002"), source);
    EXPECT_EQ(Unpack(second / "photos.vsk", {first.Path()}), source);
}

// The piece fills disk 1: the description, whichever file found no room,
// goes with its checksum file onto the next disk, and nothing of them stays.
TEST_F(SeveralDisksCommand, ADescriptionWithoutRoomGoesWithItsChecksumFileOntoAnotherDisk) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    SmallDisk first(64);
    SmallDisk second(64);
    if (!first.Mounted() || !second.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.Mount(first.Path());
    WriteBytes(first / "filler", std::string(16 * 1024, 'f'));
    const std::string source = PatternBytes(48 * 1024);
    WriteBytes(Source(), source);
    ScriptNew(first / "photos.vsk", {std::to_string(48 * 1024), false, true, true});
    AnswerBox(IDOK); // disk 1
    AnswerBox(IDOK); // the description's disk: still the full one
    AnswerBox(IDOK); // no room there
    AnswerBox(IDOK, [&] { disks.Mount(second.Path()); });
    AnswerBox(IDYES);
    app.New();

    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "Insert Blank Disk for VESK (.vsk) file.");
    EXPECT_EQ(texts[2], (first / "photos.vsk.sha256") + "\nNo space left on device\n\n" +
                            first.Path() +
                            " has no room for the description and the checksum file; nothing "
                            "of them was left there. Put in another disk for both.");
    EXPECT_EQ(texts[3], "Insert Blank Disk for VESK (.vsk) file.");
    EXPECT_EQ(texts[4], Propose("the description", second.Path()));
    EXPECT_EQ(app.Status(), "Vesk Archive Created");
    EXPECT_EQ(Files(first.Path()), (std::set<std::string>{"filler", "photos.001"}));
    EXPECT_EQ(Files(second.Path()), (std::set<std::string>{"photos.vsk", "photos.vsk.sha256"}));
    EXPECT_EQ(Unpack(second / "photos.vsk", {first.Path()}), source);
}

// An archive of three pieces in arc/, the description with them.
class UnpackFromSticks : public SeveralDisksCommand {
protected:
    void SetUp() override {
        fs::create_directories(dir / "arc");
        original = PatternBytes(263);
        for (unsigned i = 0; i < 3; ++i) {
            WriteBytes(dir / ("arc/" + PieceName(i + 1)), original.substr(100 * i, 100));
        }
        WriteBytes(dir / "arc/photos.vsk",
                   std::string("VESK\x01\x01\x03\x00\x0a\x00", 10) + "photos.bin");
    }
    std::string original;
};

TEST_F(UnpackFromSticks, APieceOnAStickIsProposedAndOneOnAStickPluggedInMeanwhileFilledIn) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.PlugIn("DISK3");
    disks.PlugIn("DISK2");
    fs::rename(dir / "arc/photos.003", disks.Stick("DISK3") + "/photos.003");
    fs::create_directories(dir / "held");
    fs::rename(dir / "arc/photos.002", dir / "held/photos.002");
    disks.Pull("DISK2"); // piece 2's stick is not in yet
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
    app.Open();
    fs::create_directories(dir / "out");
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
    std::vector<std::string> shown; // the path field, the status bar
    CTestSeam::Get().ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
        const auto field = [&dlg] { return Text(dlg, IDC_NEXT_PATH); };
        shown.push_back(field());
        // The watch reads the mount table on a thread of its own: each look
        // is taken once its answer has come.
        const auto look = [&dlg] {
            EXPECT_TRUE(frame_test::WaitFor([&dlg] { return !dlg.IsCheckingVolumes(); }, 5000));
            dlg.CheckNewVolumes();
            EXPECT_TRUE(frame_test::WaitFor([&dlg] { return !dlg.IsCheckingVolumes(); }, 5000));
        };
        look(); // nothing new: nothing changes
        shown.push_back(field());
        fs::rename(dir / "held/photos.002", dir / "pulled-DISK2/photos.002");
        disks.PlugBack("DISK2");
        look();
        shown.push_back(field());
        shown.push_back(app.Status());
        return IDOK;
    });
    CTestSeam::Get().ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
        shown.push_back(Text(dlg, IDC_NEXT_PATH));
        shown.push_back(app.Status());
        return IDOK;
    });
    app.Unpack();

    const std::vector<std::string> expected = {
        dir / "out",
        dir / "out",
        disks.Stick("DISK2"),
        "Found photos.002 on " + disks.Stick("DISK2") + ". Press OK to use it.",
        disks.Stick("DISK3"),
        "Found photos.003 on " + disks.Stick("DISK3") + ". Press OK to use it.",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
    EXPECT_EQ(ReadBytes(dir / "out/photos.bin"), original);
}

// An older archive's photos.002 of the same length on a stick (a small tmpfs):
// the dialog is filled in with it, and nothing of it is joined before OK.
TEST_F(UnpackFromSticks, AnOlderArchivesPieceOnAStickIsOnlyFilledInAndJoinedAtOkAlone) {
    if (!FakeDisks::kPossible) {
        GTEST_SKIP() << FakeDisks::kWhyNot;
    }
    SmallDisk stick(64);
    if (!stick.Mounted()) {
        GTEST_SKIP() << SmallDisk::kWhyNot;
    }
    FakeDisks disks(dir);
    disks.Mount(stick.Path());
    const std::string older = PatternBytes(100, 7);
    WriteBytes(stick / "photos.002", older);
    fs::remove(dir / "arc/photos.002");
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "arc/photos.vsk");
    app.Open();
    fs::create_directories(dir / "out");
    for (const int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
        std::vector<std::string> shown; // the path field, the status bar, out/ meanwhile
        CTestSeam::Get().ExpectDialog<CNextDiskDlg>([&](CNextDiskDlg& dlg) {
            shown.push_back(Text(dlg, IDC_NEXT_PATH));
            shown.push_back(app.Status());
            for (const auto& [name, bytes] : Contents(dir / "out")) {
                shown.push_back(bytes); // the output being joined, under its temporary name
            }
            return button;
        });
        app.Unpack();
        const std::vector<std::string> expected = {
            stick.Path(), "Found photos.002 on " + stick.Path() + ". Press OK to use it.",
            original.substr(0, 100), // piece 1 only
        };
        EXPECT_EQ(shown, expected);
        if (button == IDCANCEL) {
            EXPECT_EQ(app.Status(), "Aborted Unpacking Vesk Archive");
            EXPECT_TRUE(Contents(dir / "out").empty());
        } else { // the user vouched for it
            EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
            EXPECT_EQ(Contents(dir / "out"),
                      (FolderContents{
                          {"photos.bin", original.substr(0, 100) + older + original.substr(200)}}));
        }
    }
    EXPECT_EQ(ReadBytes(stick / "photos.002"), older);
}

// Checked by default, also for a user whose every OK under the old default
// stored "Write Checksums" as 0; kept as it was left; checked again by Ctrl+F12.
TEST_F(SeveralDisksCommand, TheChecksumBoxStartsCheckedIsKeptInTheSettingsAndIsCheckedByAReset) {
    WriteBytes(Source(), PatternBytes(250));
    // A user of the earlier default: only the old value, never the new one.
    app.App().RemoveProfileValue("Settings", "Write Checksum File");
    app.App().WriteProfileInt("Settings", "Write Checksums", 0);
    app.Frame().Settings().Read(); // as at the start
    CTestSeam& seam = CTestSeam::Get();
    const auto packInto = [&](const std::string& folder, bool checksums) {
        fs::create_directories(dir / folder);
        bool shownChecked = false;
        seam.AnswerFileDialog(IDOK, dir / (folder + "/photos.vsk"));
        seam.AnswerFileDialog(IDOK, Source());
        seam.ExpectDialog<CArchiveParamsDlg>([&, checksums](CArchiveParamsDlg& d) {
            shownChecked =
                (d.GetDlgItem(IDC_WRITE_CHECKSUMS)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0;
            return Answer({"100", false, false, checksums})(d);
        });
        app.New();
        EXPECT_EQ(app.Status(), "Vesk Archive Created");
        return shownChecked;
    };
    const std::set<std::string> pieces{"photos.001", "photos.002", "photos.003", "photos.vsk"};
    std::set<std::string> withChecksums = pieces;
    withChecksums.insert("photos.vsk.sha256");

    EXPECT_TRUE(packInto("a", true));
    EXPECT_EQ(Files(dir / "a"), withChecksums);
    EXPECT_EQ(app.App().GetProfileInt("Settings", "Write Checksum File", -1), 1);
    // Cleared, no checksum file; the next New opens with the box as it was left.
    EXPECT_TRUE(packInto("b", false));
    EXPECT_EQ(Files(dir / "b"), pieces);
    EXPECT_EQ(app.App().GetProfileInt("Settings", "Write Checksum File", -1), 0);
    EXPECT_FALSE(packInto("c", false));
    // Ctrl+F12's reset checks it again.
    seam.AnswerMessageBox(IDOK);
    app.Command(ID_OPTIONS_RESET_REGISTRY);
    EXPECT_EQ(app.App().GetProfileInt("Settings", "Write Checksum File", -1), 1);
    EXPECT_TRUE(packInto("d", true));
    EXPECT_EQ(Files(dir / "d"), withChecksums);
    EXPECT_EQ(app.App().GetProfileInt("Settings", "Write Checksums", -1), 0); // never read again
}

TEST_F(SeveralDisksCommand, ADamagedPieceIsNamedAndAGoodCopyFromAnotherFolderTakesItsPlace) {
    fs::create_directories(dir / "a");
    const std::string source = PatternBytes(250);
    WriteBytes(Source(), source);
    ScriptNew(dir / "a/photos.vsk", {"100", false, false, true});
    app.New();
    ASSERT_EQ(app.Status(), "Vesk Archive Created");
    fs::create_directories(dir / "copy");
    fs::copy_file(dir / "a/photos.002", dir / "copy/photos.002");
    std::string damaged = ReadBytes(dir / "a/photos.002");
    damaged[37] = static_cast<char>(damaged[37] ^ 0x01);
    WriteBytes(dir / "a/photos.002", damaged);
    CTestSeam::Get().Reset();
    CTestSeam::Get().AnswerMessageBox(IDOK);

    EXPECT_EQ(Unpack(dir / "a/photos.vsk", {dir / "copy"}), source);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind((dir / "a/photos.002") +
                                 " does not match its checksum: damaged, or a piece of another "
                                 "archive.\n",
                             0),
              0u)
        << texts[0];
    EXPECT_NE(texts[0].find("Give the folder of another copy of photos.002 in the next window"),
              std::string::npos)
        << texts[0];
    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 1);
    EXPECT_EQ(ReadBytes(dir / "a/photos.002"), damaged); // the damaged copy is left as it was
}

// A checksum file that cannot be used is asked about before anything is
// written: No ends the run, Yes joins without it and says so at the end.
TEST_F(SeveralDisksCommand, AChecksumFileThatCannotBeUsedIsAskedAboutBeforeTheJoin) {
    fs::create_directories(dir / "a");
    const std::string source = PatternBytes(250);
    WriteBytes(Source(), source);
    ScriptNew(dir / "a/photos.vsk", {"100", false, false, true});
    app.New();
    ASSERT_EQ(app.Status(), "Vesk Archive Created");
    WriteBytes(dir / "a/photos.vsk.sha256", "not a checksum line\n");
    const std::string question =
        (dir / "a/photos.vsk.sha256") +
        " cannot be used: holds a line that is not a checksum line (line 1). Join the pieces "
        "without checking them?";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        fs::remove_all(dir / "out");
        CTestSeam::Get().Reset();
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "a/photos.vsk");
        app.Open();
        fs::create_directories(dir / "out");
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
        CTestSeam::Get().AnswerMessageBox(answer);
        CTestSeam::Get().AnswerMessageBox(IDOK);
        app.Unpack();
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_GE(texts.size(), 1u);
        EXPECT_EQ(texts[0], question);
        EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDNO) {
            EXPECT_EQ(texts.size(), 1u);
            EXPECT_EQ(app.Status(), "Aborted Unpacking Vesk Archive");
            EXPECT_TRUE(Files(dir / "out").empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], (dir / "out/photos.bin") + " was joined without checking its pieces: " +
                                (dir / "a/photos.vsk.sha256") +
                                " cannot be used: holds a line that is not a checksum line (line "
                                "1).\nNothing proves that the pieces belong to this archive.");
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(ReadBytes(dir / "out/photos.bin"), source);
    }
}

TEST_F(SeveralDisksCommand, AWrongWholeFileLineDoesNotStopAJoinWhosePiecesAllMatch) {
    fs::create_directories(dir / "a");
    WriteBytes(Source(), PatternBytes(250));
    ScriptNew(dir / "a/photos.vsk", {"100", false, false, true});
    app.New();
    ASSERT_EQ(app.Status(), "Vesk Archive Created");
    // The window writes no whole-file line.
    const std::string lines = ReadBytes(dir / "a/photos.vsk.sha256");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_EQ(lines.find("photos.bin"), std::string::npos);
    // Every piece matches its line; the whole file's, as files written before
    // may hold it, does not: the piece lines judge, and prove every byte.
    WriteBytes(dir / "a/photos.vsk.sha256", lines + std::string(64, '0') + "  photos.bin\n");
    CTestSeam::Get().Reset();
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "a/photos.vsk");
    app.Open();
    fs::create_directories(dir / "out");
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "out/photos.bin");
    app.Unpack();

    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
    EXPECT_EQ(ReadBytes(dir / "out/photos.bin"), PatternBytes(250));
}

TEST_F(SeveralDisksCommand, AChecksumFileThatCannotFitOnDisk1IsRefusedBeforeAnythingIsWritten) {
    fs::create_directories(dir / "a");
    WriteBytes(Source(), PatternBytes(5000));
    ScriptNew(dir / "a/photos.vsk", {"120", true, false, true});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "At this disk size the checksum file, a line for each piece, cannot "
                              "fit on the first disk beside the first piece and the description. "
                              "Clear \"Include .VSK file\" to keep no room for them there, "
                              "choose a larger disk size, or clear \"Write checksum file\" to "
                              "write none (then nothing proves that a piece belongs to this "
                              "archive)."});
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_TRUE(Files(dir / "a").empty());
}

} // namespace
