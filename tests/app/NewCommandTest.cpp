// The New command driven as a user drives it: menu command, file dialogs,
// parameters dialog, disk prompts; checked on what the window shows and what
// the disk holds.
#include "RunningApp.h"

#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/Memory.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace dialog_test;
using namespace testing_support;
using Rows = std::vector<std::vector<std::string>>;

struct Params {
    std::string size; // in bytes
    bool include = false;
    bool prompt = false;
    bool text = false;
};

// The parameters dialog with a size in bytes and a cluster of one byte, so
// that the room kept for the description is its exact length.
std::function<int(CArchiveParamsDlg&)> Answer(const Params& p) {
    return [p](CArchiveParamsDlg& d) {
        Click(d, IDC_DISK_USER);
        Type(d, IDC_SIZE, p.size);
        Click(d, IDC_CLUSTER_USER);
        Type(d, IDC_CLUSTER_SIZE, "1");
        if (!p.include) {
            Click(d, IDC_INCLUDE_DESCRIPTION);
        }
        if (p.prompt) {
            Click(d, IDC_PROMPT_EACH_FILE);
        }
        if (p.text) {
            Click(d, IDC_TEXT_FORMAT);
        }
        return IDOK;
    };
}

void ScriptNew(const std::string& description, const std::string& source, const Params& p) {
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, description);
    seam.AnswerFileDialog(IDOK, source);
    seam.ExpectDialog<CArchiveParamsDlg>(Answer(p));
}

std::set<std::string> Files(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string BinaryDescription(unsigned pieces, const std::string& name) {
    std::string bytes = "VESK\x01\x01";
    bytes += static_cast<char>(pieces & 0xFF);
    bytes += static_cast<char>(pieces >> 8);
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>(name.size() >> 8);
    return bytes + name;
}

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : CTestSeam::Get().MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

std::string Disk(int n) {
    return "Insert Blank Disk to Continue.\nThis will be Disk " + std::to_string(n);
}

// Every position the progress bar takes, in order, from the first one on.
class BarRecorder {
public:
    explicit BarRecorder(RunningApp& app) : m_app(app) {}
    // Call once the bar exists; the hook runs at each new position.
    void Watch(std::function<void(int)> hook = {}) {
        QObject::connect(m_app.Bar(), &QProgressBar::valueChanged, [this, hook](int value) {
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

class NewCommand : public ::testing::Test {
protected:
    std::string Source() const { return dir / "photos.bin"; }
    std::string Description() const { return dir / "out/photos.vsk"; }
    std::string Out(const std::string& name) const { return dir / ("out/" + name); }
    void SetUp() override { std::filesystem::create_directory(dir / "out"); }

    TempDir dir;
    RunningApp app;
};

TEST_F(NewCommand, AsksWithTheTitlesFiltersAndOptionsOfEachFileDialog) {
    WriteBytes(Source(), "x");
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, Description());
    seam.AnswerFileDialog(IDCANCEL);
    app.New();

    const auto& dialogs = seam.FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(dialogs[0].bOpen);
    EXPECT_EQ(dialogs[0].title, "New Vesk Archive");
    EXPECT_EQ(dialogs[0].defaultExt, "vsk");
    EXPECT_EQ(dialogs[0].flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), OFN_OVERWRITEPROMPT);
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(dialogs[0].filters,
              (Filters{{"Vesk Archives (*.vsk)", "*.vsk"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_TRUE(dialogs[1].bOpen);
    EXPECT_EQ(dialogs[1].title, "File to Vesk");
    EXPECT_EQ(dialogs[1].defaultExt, "");
    EXPECT_EQ(dialogs[1].flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), OFN_FILEMUSTEXIST);
    EXPECT_EQ(dialogs[1].filters,
              (Filters{{"All Files (*.*)", "*.*"}, {"Zip Files (*.zip)", "*.zip"}}));
    // The description chosen before the Cancel stays in the engine.
    EXPECT_EQ(app.Engine().m_strDescriptionPath, Description());
    EXPECT_EQ(app.Engine().m_strDescriptionName, "photos.vsk");
}

TEST_F(NewCommand, CancelInAnyOfTheThreeDialogsWritesNothing) {
    WriteBytes(Source(), PatternBytes(3000));
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        CTestSeam& seam = CTestSeam::Get();
        seam.Reset();
        seam.AnswerFileDialog(cancelAt == 0 ? IDCANCEL : IDOK, Description());
        if (cancelAt >= 1) {
            seam.AnswerFileDialog(cancelAt == 1 ? IDCANCEL : IDOK, Source());
        }
        if (cancelAt == 2) {
            seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg&) { return IDCANCEL; });
        }
        app.New();
        EXPECT_FALSE(seam.HasUnansweredScripts());
        EXPECT_EQ(app.Status(), "Vesk Archive Aborted");
        EXPECT_TRUE(Files(dir / "out").empty());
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
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        ScriptNew(Description(), Source(), c.params);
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
        Rows rows = {{"photos.bin", "Source File"}};
        std::set<std::string> files = {"photos.vsk"};
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string name = "photos.00" + std::to_string(i + 1);
            EXPECT_EQ(ReadBytes(Out(name)), c.pieces[i]) << name;
            rows.push_back({name, ""});
            files.insert(name);
        }
        EXPECT_EQ(Files(dir / "out"), files);
        EXPECT_EQ(ReadBytes(Description()),
                  BinaryDescription(static_cast<unsigned>(c.pieces.size()), "photos.bin"));
        EXPECT_EQ(run.Rows(), rows);
        EXPECT_EQ(run.Doc().GetTitle(), "photos.vsk");
        ASSERT_NE(run.Bar(), nullptr);
        EXPECT_EQ(run.Bar()->value(), 0);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

TEST_F(NewCommand, TheTwelfthDiskIsNamedInFull) {
    WriteBytes(Source(), PatternBytes(1200));
    ScriptNew(Description(), Source(), {"100", false, true});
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
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        ScriptNew(Description(), Source(), {"1000", false, true});
        for (int i = 0; i < c.okBefore; ++i) {
            CTestSeam::Get().AnswerMessageBox(IDOK);
        }
        CTestSeam::Get().AnswerMessageBox(IDCANCEL);
        run.New();

        EXPECT_EQ(BoxTexts().size(), static_cast<std::size_t>(c.okBefore + 1));
        EXPECT_EQ(run.Status(), c.status);
        EXPECT_EQ(Files(dir / "out"), c.files); // never a description
        for (const std::string& name : c.files) {
            const std::size_t k = static_cast<std::size_t>(name.back() - '1');
            EXPECT_EQ(ReadBytes(Out(name)), source.substr(k * 1000, 1000));
        }
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
        ASSERT_NE(run.Bar(), nullptr);
        EXPECT_EQ(run.Bar()->value(), c.bar);
        // Only a run that reached its last piece names the document.
        EXPECT_EQ(run.Doc().GetTitle() == "photos.vsk", c.okBefore == 3);
    }
}

TEST_F(NewCommand, TheBarStepsPerPieceUpToAHundredPiecesAndJumpsBeyond) {
    struct Case {
        std::size_t sourceLength;
        std::vector<int> positions;
    };
    std::vector<int> fourPieces;
    for (int i = 1; i <= 75; ++i) {
        fourPieces.push_back(i);
    }
    fourPieces.push_back(100);
    fourPieces.push_back(0);
    const Case cases[] = {{400, fourPieces}, {101 * 4, {100, 0}}, {4, {100, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceLength);
        CTestSeam::Get().Reset();
        RunningApp run;
        WriteBytes(Source(), PatternBytes(c.sourceLength));
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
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
    platform::SetAllocationFailure([&](std::size_t n) { return n == 101 && ++calls == 2; });
    ScriptNew(Description(), Source(), {"100", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();
    platform::SetAllocationFailure({});

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const auto& box = CTestSeam::Get().MessageBoxes()[0];
    EXPECT_EQ(box.text,
              "Unable to allocate memory.  Lower maximum memory to allocate in settings.");
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK);
    EXPECT_EQ(app.Status(), "Creating Vesk Archive...");
    ASSERT_NE(app.Bar(), nullptr);
    EXPECT_EQ(app.Bar()->value(), 25);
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
        if (value == 1) {
            ASSERT_EQ(::truncate(Source().c_str(), 150), 0);
        }
    });
    ScriptNew(Description(), Source(), {"100", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"End of file reached before expected."});
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->value(), 0);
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
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        const std::string source = PatternBytes(c.length);
        WriteBytes(Out(c.sourceName), source);
        ScriptNew(Out(c.descriptionName), Out(c.sourceName), c.params);
        CTestSeam::Get().AnswerMessageBox(IDOK);
        run.New();

        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(run.Status(), "Error Creating Vesk Archive");
        EXPECT_EQ(Files(dir / "out"), std::set<std::string>{c.sourceName});
        EXPECT_EQ(ReadBytes(Out(c.sourceName)), source);
        EXPECT_FALSE(run.Engine().m_fileIn.IsOpen());
    }
}

TEST_F(NewCommand, ADescriptionThatCannotBeCreatedIsReported) {
    WriteBytes(Source(), PatternBytes(2500));
    // A name that leads into a folder that does not exist: it cannot be created.
    std::filesystem::create_symlink(dir / "missing/photos.vsk", Description());
    ScriptNew(Description(), Source(), {"1000", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "The description file could not be created. Check that the disk "
                              "is in its drive and can be written to, or choose another folder, "
                              "and start again."});
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_TRUE(app.Rows().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(Files(dir / "out"),
              (std::set<std::string>{"photos.vsk", "photos.001", "photos.002", "photos.003"}));
}

TEST_F(NewCommand, AFullDiskEndsTheRunNamingThePieceAndTheReason) {
    WriteBytes(Source(), PatternBytes(2500));
    std::filesystem::create_symlink("/dev/full", Out("photos.002"));
    ScriptNew(Description(), Source(), {"1000", false, false});
    CTestSeam::Get().AnswerMessageBox(IDOK);
    app.New();

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const auto& box = CTestSeam::Get().MessageBoxes()[0];
    EXPECT_EQ(box.text, Out("photos.002") + "\nNo space left on device");
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->value(), 0);
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
    EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Description()));
    EXPECT_TRUE(app.Rows().empty());
}

TEST_F(NewCommand, APieceThatCannotBeFlushedEndsTheRunBeforeItsDiskPrompt) {
    WriteBytes(Source(), PatternBytes(2500));
    app.Frame().ShowProgressBar();
    BarRecorder bar(app);
    // The first piece is written; then its name leads to a device that cannot be synced.
    bar.Watch([&](int value) {
        if (value == 1) {
            std::filesystem::remove(Out("photos.001"));
            std::filesystem::create_symlink("/dev/null", Out("photos.001"));
        }
    });
    ScriptNew(Description(), Source(), {"1000", false, true});
    CTestSeam::Get().AnswerMessageBox(IDOK); // disk 1
    CTestSeam::Get().AnswerMessageBox(IDOK); // the failure
    app.New();

    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Disk(1));
    EXPECT_EQ(texts[1].rfind(Out("photos.001") + "\n", 0), 0u) << texts[1];
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Out("photos.002")));
}

TEST_F(NewCommand, ALastPieceThatCannotBeFlushedStillNamesTheArchiveInTheTitle) {
    WriteBytes(Source(), PatternBytes(500));
    app.Frame().ShowProgressBar();
    BarRecorder bar(app);
    // The only piece is written; then its name leads to a device that cannot be synced.
    bar.Watch([&](int value) {
        if (value == 100) {
            std::filesystem::remove(Out("photos.001"));
            std::filesystem::create_symlink("/dev/null", Out("photos.001"));
        }
    });
    ScriptNew(Description(), Source(), {"1000", false, true});
    CTestSeam::Get().AnswerMessageBox(IDOK); // disk 1
    CTestSeam::Get().AnswerMessageBox(IDOK); // the failure
    app.New();

    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Disk(1));
    EXPECT_EQ(texts[1].rfind(Out("photos.001") + "\n", 0), 0u) << texts[1];
    EXPECT_EQ(app.Doc().GetTitle(), "photos.vsk");
    EXPECT_EQ(app.Status(), "Error Creating Vesk Archive");
    EXPECT_EQ(app.Bar()->value(), 0);
    EXPECT_FALSE(std::filesystem::exists(Description()));
}

} // namespace
