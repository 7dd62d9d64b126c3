// New and Unpack runs long enough to be watched (a delay per transfer in the
// file layer and a small transfer buffer): the window stays alive while the
// engine copies, what arrives meanwhile waits or is dropped, a close request
// asks whether to stop, and the file dialogs open where the user was last.
#include "RunningApp.h"

#include "AppTestHelpers.h"
#include "FolderContents.h"
#include "TempDir.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/BackgroundStep.h"
#include "framework/DialogTestDriver.h"
#include "framework/FileDialog.h"
#include "framework/FrameTestDriver.h"
#include "framework/IntervalTimer.h"
#include "framework/TestSeam.h"
#include "platform/File.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dialog_test;
using namespace testing_support;
namespace fs = std::filesystem;

std::string PieceName(unsigned n) {
    return "photos.00" + std::to_string(n);
}

bool IsTemporary(const std::string& name) {
    return name.find(".vesk-partial-") != std::string::npos;
}

// The bytes a temporary in folder holds so far; -1 when there is none. The
// run goes on meanwhile: a temporary may go between two looks.
long long TemporaryBytes(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (IsTemporary(entry.path().filename().string())) {
            const std::uintmax_t size = fs::file_size(entry.path(), error);
            return error ? -1 : static_cast<long long>(size);
        }
    }
    return -1;
}

// Runs fn every few milliseconds on the interface thread, while its events
// are handled (the window's own timer).
class Ticker {
public:
    Ticker(CWnd& window, std::function<void()> fn) {
        m_timer.Start(window, 2, [this, fn] {
            if (CBackgroundStep::IsRunning()) {
                ++m_ticksDuringSteps;
            }
            fn();
        });
    }
    int TicksDuringSteps() const { return m_ticksDuringSteps; }

private:
    CIntervalTimer m_timer;
    int m_ticksDuringSteps = 0;
};

// Counts the paints the main window and its children take while a step runs,
// and what the status bar says when the window leaves the screen (closed).
class WindowWatch {
public:
    explicit WindowWatch(RunningApp& app)
        : m_watch(
              app.Frame(),
              [this] {
                  if (CBackgroundStep::IsRunning()) {
                      ++m_paints;
                  }
              },
              [this, &app] {
                  m_statusWhenClosed = app.Status();
                  m_rowsWhenClosed = app.Rows().size();
              }) {}
    int PaintsDuringSteps() const { return m_paints; }
    const std::string& StatusWhenClosed() const { return m_statusWhenClosed; }
    // The rows the list showed then (the Windows list goes with its window).
    std::size_t RowsWhenClosed() const { return m_rowsWhenClosed; }

private:
    int m_paints = 0;
    std::string m_statusWhenClosed = "(not closed)";
    std::size_t m_rowsWhenClosed = 0;
    frame_test::FrameWatch m_watch;
};

enum class Kind { New, Unpack };

const char* NameOf(Kind run) {
    return run == Kind::New ? "New" : "Unpack";
}

// A run of three pieces of 8 KB through a 512-byte buffer, each transfer
// waiting first: some 50 transfers a piece.
class LongRun : public ::testing::Test {
protected:
    static constexpr std::size_t kPiece = 8192;

    void SetUp() override {
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "out");
        original = PatternBytes(3 * kPiece - 100);
        WriteBytes(Source(), original);
    }
    void TearDown() override { platform::File::SetDelayPerTransfer(0); }
    // The next run of a loop starts from an empty out/.
    void EmptyOut() const {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
    }

    std::string Source() const { return dir / "src/photos.bin"; }
    std::string Description() const { return dir / "out/photos.vsk"; }
    std::string Output() const { return dir / "out/photos.bin"; }

    // The archive of the source in src/, opened in app: three pieces beside
    // the description.
    void MakeArchive(RunningApp& app) {
        for (unsigned i = 0; i < 3; ++i) {
            WriteBytes(dir / ("src/" + PieceName(i + 1)), original.substr(i * kPiece, kPiece));
        }
        WriteBytes(dir / "src/photos.vsk", BinaryDescription("photos.bin", 3));
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "src/photos.vsk");
        app.Open();
        ASSERT_EQ(app.Status(), "Vesk Archive Loaded");
    }
    // The New run's dialogs: the description into out/, the source, pieces
    // of 8 KB with the description on a disk of its own, no prompts.
    void ScriptNew() const {
        CTestSeam& seam = CTestSeam::Get();
        seam.AnswerFileDialog(IDOK, Description());
        seam.AnswerFileDialog(IDOK, Source());
        seam.ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& d) {
            Click(d, IDC_DISK_USER);
            Type(d, IDC_SIZE, std::to_string(kPiece));
            Click(d, IDC_CLUSTER_USER);
            Type(d, IDC_CLUSTER_SIZE, "1");
            Click(d, IDC_INCLUDE_DESCRIPTION); // off
            Click(d, IDC_WRITE_CHECKSUMS);     // off
            return IDOK;
        });
    }
    // Gets the run ready and starts it; returns once the command has returned.
    void Start(RunningApp& app, Kind run) {
        if (run == Kind::Unpack) {
            MakeArchive(app);
            CTestSeam::Get().AnswerFileDialog(IDOK, Output());
        } else {
            ScriptNew();
        }
        app.Engine().m_nBufferLimit = 512;
        platform::File::SetDelayPerTransfer(delay);
        run == Kind::New ? app.New() : app.Unpack();
        platform::File::SetDelayPerTransfer(0);
    }
    // What out/ holds after a run that completed.
    FolderContents Completed(Kind run) const {
        if (run == Kind::Unpack) {
            return {{"photos.bin", original}};
        }
        FolderContents pieces{{"photos.vsk", BinaryDescription("photos.bin", 3)}};
        for (unsigned i = 0; i < 3; ++i) {
            pieces[PieceName(i + 1)] = original.substr(i * kPiece, kPiece);
        }
        return pieces;
    }

    TempDir dir;
    std::string original;
    std::uint32_t delay = 1000; // microseconds per transfer
};

TEST_F(LongRun, TheWindowPaintsAndATimerFiresDuringTheSteps) {
    for (Kind run : {Kind::New, Kind::Unpack}) {
        SCOPED_TRACE(NameOf(run));
        CTestSeam::Get().Reset();
        EmptyOut();
        RunningApp app;
        WindowWatch watch(app);
        // Each transfer waits long until the window has painted during a
        // step and the timer has fired then; after that the run hurries on.
        delay = 20000;
        Ticker ticker(app.Frame(), [&] {
            app.Frame().Invalidate();
            if (watch.PaintsDuringSteps() > 0 && CBackgroundStep::IsRunning()) {
                platform::File::SetDelayPerTransfer(0);
            }
        });
        Start(app, run);

        EXPECT_GT(watch.PaintsDuringSteps(), 0);
        EXPECT_GT(ticker.TicksDuringSteps(), 0);
        EXPECT_EQ(app.Status(),
                  run == Kind::New ? "Vesk Archive Created" : "Vesk Archive Unpacked");
        EXPECT_EQ(Contents(dir / "out"), Completed(run));
    }
}

TEST_F(LongRun, AFileHandedOverWaitsAndCommandsAreDroppedDuringAStep) {
    RunningApp app;
    MakeArchive(app);
    fs::create_directories(dir / "other");
    WriteBytes(dir / "other/later.vsk", BinaryDescription("movie.mkv", 2));

    std::string captionDuringStep;
    std::size_t dialogsDuringStep = 0;
    bool sent = false;
    Ticker ticker(app.Frame(), [&] {
        if (sent || !CBackgroundStep::IsRunning()) {
            return;
        }
        sent = true;
        // The desktop hands over a file; the user picks File Open, clicks
        // New on the toolbar and presses Ctrl+N and Ctrl+O.
        app.App().OnShellOpen(dir / "other/later.vsk");
        frame_test::ChooseMenuItem(app.Frame(), ID_FILE_OPEN);
        frame_test::ClickToolButton(app.Frame(), ID_FILE_NEW);
        frame_test::PressControlKey(app.Frame(), 'N');
        frame_test::PressControlKey(app.Frame(), 'O');
        captionDuringStep = app.Frame().GetWindowText();
        dialogsDuringStep = CTestSeam::Get().FileDialogs().size();
    });
    CTestSeam::Get().AnswerFileDialog(IDOK, Output());
    app.Engine().m_nBufferLimit = 512;
    platform::File::SetDelayPerTransfer(delay);
    app.Unpack();
    platform::File::SetDelayPerTransfer(0);

    ASSERT_TRUE(sent);
    // The Open dialog before and the save dialog: nothing of the commands ran.
    EXPECT_EQ(dialogsDuringStep, 2u);
    EXPECT_EQ(captionDuringStep, "photos.vsk - Vesk");
    EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
    EXPECT_EQ(ReadBytes(Output()), original);
    EXPECT_EQ(app.Frame().GetWindowText(), "photos.vsk - Vesk");

    // Once the command has ended the handed file opens; the dropped commands
    // never run (they would ask for a file the test did not script).
    ASSERT_TRUE(frame_test::WaitFor([&] { return app.Rows().size() == 3; }, 5000));
    EXPECT_EQ(app.Frame().GetWindowText(), "later.vsk - Vesk");
    EXPECT_EQ(app.Rows()[1][0], "later.001");
    frame_test::Wait(50);
    EXPECT_EQ(CTestSeam::Get().FileDialogs().size(), 2u);
    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 0);
}

TEST_F(LongRun, YesToStopAtACloseEndsTheRunAsACancelLeavingNoPartFileThenCloses) {
    const std::string earlier = "the earlier photos.bin";
    for (Kind run : {Kind::New, Kind::Unpack}) {
        SCOPED_TRACE(NameOf(run));
        CTestSeam::Get().Reset();
        EmptyOut();
        if (run == Kind::Unpack) {
            WriteBytes(Output(), earlier);
            CTestSeam::Get().AnswerMessageBox(IDYES); // the save dialog: replace it?
        }
        RunningApp app;
        WindowWatch watch(app);
        CTestSeam::MessageBoxCall question;
        CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall& box) {
            question = box;
            return static_cast<int>(IDYES);
        });
        // The close box is clicked once the second piece is partly written.
        long long partAtClose = -1;
        Ticker ticker(app.Frame(), [&] {
            const long long part = TemporaryBytes(dir / "out");
            const bool second = run == Kind::New ? fs::exists(dir / "out/photos.001")
                                                 : part > static_cast<long long>(kPiece);
            if (partAtClose < 0 && second && part > 0 && CBackgroundStep::IsRunning()) {
                partAtClose = part;
                frame_test::ClickCloseBox(app.Frame());
            }
        });
        Start(app, run);

        ASSERT_GT(partAtClose, 0) << "the run ended before the close";
        EXPECT_EQ(question.text, "A copy is in progress. Stop it?\nThe file being written is "
                                 "removed; files already complete stay.");
        EXPECT_EQ(question.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        // The command has unwound with the Cancel texts; the frame closes after it.
        const char* cancelled =
            run == Kind::New ? "Vesk Archive Aborted" : "Aborted Unpacking Vesk Archive";
        EXPECT_EQ(app.Status(), cancelled);
        EXPECT_TRUE(app.Frame().IsWindowVisible());
        ASSERT_TRUE(frame_test::WaitFor([&] { return !app.Frame().IsWindowVisible(); }, 5000));
        EXPECT_EQ(watch.StatusWhenClosed(), cancelled);

        // No temporary and no part of a file; what the run finished stays.
        if (run == Kind::Unpack) {
            EXPECT_EQ(Contents(dir / "out"), (FolderContents{{"photos.bin", earlier}}));
        } else {
            EXPECT_EQ(Contents(dir / "out"),
                      (FolderContents{{"photos.001", original.substr(0, kPiece)}}));
        }
        EXPECT_FALSE(app.Engine().m_fileOut.IsOpen());
        EXPECT_FALSE(app.Engine().m_fileIn.IsOpen());
        EXPECT_EQ(watch.RowsWhenClosed(), run == Kind::New ? 0u : 4u);
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
    }
}

TEST_F(LongRun, NoToStopAtACloseLetsTheRunFinishAndTheWindowStays) {
    for (Kind run : {Kind::New, Kind::Unpack}) {
        SCOPED_TRACE(NameOf(run));
        CTestSeam::Get().Reset();
        EmptyOut();
        RunningApp app;
        int asked = 0;
        CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall&) {
            ++asked;
            return static_cast<int>(IDNO);
        });
        bool closed = false;
        Ticker ticker(app.Frame(), [&] {
            if (!closed && TemporaryBytes(dir / "out") > 0 && CBackgroundStep::IsRunning()) {
                closed = true;
                frame_test::ClickCloseBox(app.Frame());
            }
        });
        Start(app, run);

        EXPECT_EQ(asked, 1);
        EXPECT_EQ(app.Status(),
                  run == Kind::New ? "Vesk Archive Created" : "Vesk Archive Unpacked");
        EXPECT_EQ(Contents(dir / "out"), Completed(run));
        frame_test::Wait(50);
        EXPECT_TRUE(app.Frame().IsWindowVisible());
    }
}

TEST_F(LongRun, ABoxTheEngineRaisesInAStepIsShownOnTheInterfaceThreadAndTheStepWaitsForIt) {
    RunningApp app;
    MakeArchive(app);
    struct Seen {
        bool onInterfaceThread = false;
        bool duringStep = false;
        std::string status;
    } seen;
    const std::thread::id interfaceThread = std::this_thread::get_id();
    CTestSeam::Get().AnswerFileDialog(IDOK, dir / "missing/photos.bin");
    CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall&) {
        seen = {std::this_thread::get_id() == interfaceThread, CBackgroundStep::IsRunning(),
                app.Status()};
        return static_cast<int>(IDOK);
    });
    app.Unpack();

    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const auto& box = CTestSeam::Get().MessageBoxes()[0];
#ifdef _WIN32
    EXPECT_EQ(box.text, "Error creating output file.\nPath not found");
#else
    EXPECT_EQ(box.text, "Error creating output file.\nNo such file or directory");
#endif
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_TRUE(seen.onInterfaceThread);
    // BeginUnpack raised it on the worker and waited: its step was still
    // running while the box was up, and ended once it was answered.
    EXPECT_TRUE(seen.duringStep);
    EXPECT_EQ(seen.status, "Unpacking Vesk Archive...");
    EXPECT_EQ(app.Status(), "Errors Unpacking Vesk Archive");
    EXPECT_FALSE(CBackgroundStep::IsRunning());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(LongRun, EachFileDialogOpensInTheFolderOfTheLastChoice) {
    // Started from elsewhere: the folder the program was started from is
    // only where the first dialog opens.
    const fs::path saved = fs::current_path();
    fs::create_directories(dir / "start");
    fs::create_directories(dir / "restored");
    fs::current_path(PathOf(dir / "start"));
    {
        RunningApp app;
        delay = 0;
        Start(app, Kind::New);
        ASSERT_EQ(app.Status(), "Vesk Archive Created");
        CTestSeam::Get().AnswerFileDialog(IDOK, Description());
        app.Open();
        CTestSeam::Get().AnswerFileDialog(IDOK, dir / "restored/photos.bin");
        app.Unpack();
        EXPECT_EQ(app.Status(), "Vesk Archive Unpacked");
        EXPECT_EQ(ReadBytes(dir / "restored/photos.bin"), original);
    }
    const std::string current = Utf8Of(fs::current_path());
    fs::current_path(saved);

    std::vector<std::pair<std::string, std::string>> dialogs;
    for (const auto& call : CTestSeam::Get().FileDialogs()) {
        dialogs.emplace_back(call.title, call.startDir);
    }
    EXPECT_EQ(dialogs, (std::vector<std::pair<std::string, std::string>>{
                           {"New Vesk Archive", dir / "start"},
                           {"File to Vesk", dir / "out"},
                           {"Open Vesk Archive", dir / "src"},
                           {"Unpack File", dir / "out"},
                       }));
    // No dialog moved the program's own current folder.
    EXPECT_EQ(current, dir / "start");
}

} // namespace
