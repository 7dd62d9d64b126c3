#include "FakeApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/Dialog.h"
#include "framework/FrameTestDriver.h"
#include "framework/IntervalTimer.h"
#include "framework/ModalState.h"
#include "framework/TestSeam.h"

#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include "platform/FileError.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QCursor>
#include <QWidget>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What a step's work waits on: the test opens it from the interface thread.
// A work that waits too long gives up, so that a frozen interface thread
// fails the test instead of hanging it.
class Gate {
public:
    void Open() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Counts the paints the main window and its children receive while a step runs.
class PaintCounter {
public:
    explicit PaintCounter(CFrameWnd& frame)
        : m_watch(
              frame,
              [this] {
                  if (CBackgroundStep::IsRunning()) {
                      ++m_count;
                  }
              },
              [] {}) {}
    int DuringSteps() const { return m_count; }

private:
    int m_count = 0;
    frame_test::FrameWatch m_watch;
};

// Runs fn every few milliseconds on the interface thread, while an event loop runs.
class Ticker {
public:
    Ticker(CWnd& window, std::function<void()> fn) {
        m_timer.Start(window, 2, [this, fn] {
            ++m_ticks;
            fn();
        });
    }
    int Ticks() const { return m_ticks; }
    void Stop() { m_timer.Stop(); }

private:
    CIntervalTimer m_timer;
    int m_ticks = 0;
};

// Runs fn once on the interface thread, as soon as an event loop runs.
class Soon {
public:
    Soon(CWnd& window, std::function<void()> fn) {
        m_timer.Start(window, 0, [this, fn] {
            if (!m_done) {
                m_done = true;
                fn();
            }
        });
    }

private:
    CIntervalTimer m_timer;
    bool m_done = false;
};

bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

class BackgroundStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(program.view, nullptr);
        window = program.frame;
        ASSERT_TRUE(window->IsWindowVisible());
#ifndef _WIN32
        // The mouse left over a button by an earlier test would show its
        // prompt. (The Windows driver moves no pointer: the buttons hear of
        // it only through the driver.)
        QWidget* widget = window->GetSafeHwnd();
        QCursor::setPos(widget->frameGeometry().bottomRight() + QPoint(500, 500));
#endif
        frame_test::Wait(0);
    }
    void TearDown() override {
        CBackgroundStep::SetWaitingNoticeDelay(3000ms);
        EXPECT_FALSE(CBackgroundStep::IsRunning());
        // A test that closed the main window leaves no end of the program behind.
        frame_test::ForgetQuitRequest();
    }
    // Lets the event loop run until the condition holds (or 5 seconds pass).
    static bool Eventually(const std::function<bool()>& condition) {
        return frame_test::RunLoopUntil(condition, 5000);
    }

    FakeProgram program;
    CFrameWnd* window = nullptr;
    const std::thread::id interfaceThread = std::this_thread::get_id();
};

TEST_F(BackgroundStepTest, TheWindowPaintsAndTimersFireWhileTheWorkRuns) {
    PaintCounter paints(*window);
    Gate gate;
    // The work goes on only once the interface thread has painted the window
    // and run its timer during the step.
    Ticker ticker(*window, [&] {
        program.frame->Invalidate();
        if (paints.DuringSteps() > 0) {
            gate.Open();
        }
    });
    std::thread::id workThread;
    bool inTime = false;
    const int result = CBackgroundStep::Run([&] {
        workThread = std::this_thread::get_id();
        inTime = gate.Wait();
        return 42;
    });
    EXPECT_TRUE(inTime) << "the interface thread was not alive during the step";
    EXPECT_EQ(result, 42);
    EXPECT_GT(paints.DuringSteps(), 0);
    EXPECT_GT(ticker.Ticks(), 0);
    EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST_F(BackgroundStepTest, TheResultComesBackAndAnErrorIsThrownWhereTheStepIsAwaited) {
    auto owned = CBackgroundStep::Run([] { return std::make_unique<std::string>("moved"); });
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(*owned, "moved");

    try {
        CBackgroundStep::Run([]() -> int {
            throw platform::FileError("/media/disk/photos.002", "Input/output error");
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.Path(), "/media/disk/photos.002");
        EXPECT_EQ(error.Reason(), "Input/output error");
    }
    EXPECT_FALSE(CBackgroundStep::IsRunning());

    // Through a command: the frame's handler shows the file and the reason, as
    // for an error thrown on the interface thread.
    program.view->OnCommand(ID_FILE_OPEN, [] {
        CBackgroundStep::Run(
            [] { throw platform::FileError("/media/disk/photos.003", "No space left on device"); });
    });
    CTestSeam::Get().AnswerMessageBox(IDOK);
    program.frame->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].text,
              "/media/disk/photos.003\nNo space left on device");
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style, MB_OK | MB_ICONSTOP);
}

TEST_F(BackgroundStepTest, ABoxRaisedByTheWorkIsShownOnTheInterfaceThreadAndAnswersTheWork) {
    struct Seen {
        bool onInterfaceThread;
        bool duringStep;
    };
    std::vector<Seen> seen;
    CTestSeam& seam = CTestSeam::Get();
    for (int answer : {IDCANCEL, IDOK}) {
        seam.AnswerMessageBox([this, &seen, answer](const CTestSeam::MessageBoxCall&) {
            seen.push_back(
                {std::this_thread::get_id() == interfaceThread, CBackgroundStep::IsRunning()});
            return answer;
        });
    }
    AfxSetAppTitle("Vesk");
    const std::pair<int, int> answers = CBackgroundStep::Run([] {
        // The engine's own box, then the application's.
        const int engine =
            platform::ShowMessageBox("Error creating output file.\nNo space left on device", "Vesk",
                                     platform::MB_OKCANCEL | platform::MB_ICONSTOP);
        const int app = AfxMessageBox("Insert the next disk", MB_OK);
        return std::make_pair(engine, app);
    });
    EXPECT_EQ(answers, std::make_pair(static_cast<int>(IDCANCEL), static_cast<int>(IDOK)));
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.onInterfaceThread);
        EXPECT_TRUE(s.duringStep);
    }
    ASSERT_EQ(seam.MessageBoxes().size(), 2u);
    EXPECT_EQ(seam.MessageBoxes()[0].text, "Error creating output file.\nNo space left on device");
    EXPECT_EQ(seam.MessageBoxes()[0].caption, "Vesk");
    EXPECT_EQ(seam.MessageBoxes()[0].style, MB_OKCANCEL | MB_ICONSTOP);
    EXPECT_EQ(seam.MessageBoxes()[1].caption, "Vesk");
}

TEST_F(BackgroundStepTest, CommandsArrivingDuringAStepAreDroppedNotRunAfterwards) {
    program.view->m_bUnpackEnabled = TRUE;
    program.app.OnIdle(0);

    Gate gate;
    bool inTime = false;
    std::string refused;
    program.view->OnCommand(ID_FILE_OPEN, [&] {
        CommandLog().push_back("open begins");
        CBackgroundStep::Run([&] { inTime = gate.Wait(); });
        CommandLog().push_back("open ends");
    });
    // During the step: a toolbar click, an accelerator, a menu item, a command
    // sent by the program; and a step inside the step.
    const Soon during(*window, [&] {
        frame_test::ClickToolButton(*window, ID_FILE_NEW);
        frame_test::PressControlKey(*window, 'N');
        frame_test::ChooseMenuItem(*window, ID_APP_ABOUT);
        program.frame->SendCommand(ID_FILE_UNPACK);
        try {
            CBackgroundStep::Run([] {});
        } catch (const std::logic_error& error) {
            refused = error.what();
        }
        gate.Open();
    });
    program.frame->SendCommand(ID_FILE_OPEN);
    frame_test::RunLoopOnce();
    EXPECT_TRUE(inTime);
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{"open begins", "open ends"}));
    EXPECT_FALSE(refused.empty());

    // After the step the same inputs work again.
    CommandLog().clear();
    frame_test::ClickToolButton(*window, ID_FILE_NEW);
    frame_test::ChooseMenuItem(*window, ID_APP_ABOUT);
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{"view new", "app about"}));
}

TEST_F(BackgroundStepTest, DuringAStepEveryCommandShowsDisabledWithoutAskingTheHandlers) {
    const auto unpackEnabled = [this] {
        return frame_test::CommandEnabled(*window, ID_FILE_UNPACK);
    };
    program.app.OnIdle(0);
    ASSERT_FALSE(unpackEnabled());
    CBackgroundStep::Run([&] { program.view->m_bUnpackEnabled = TRUE; });
    program.app.OnIdle(0);
    EXPECT_TRUE(unpackEnabled());

    // The update handler reads what the work changes: it must not run meanwhile.
    int handlerCalls = 0;
    program.view->OnUpdateCommand(ID_FILE_UNPACK, [&](CCmdUI* ui) {
        ++handlerCalls;
        ui->Enable(program.view->m_bUnpackEnabled);
    });
    // The File menu's items; the toolbar's buttons.
    const UINT fileMenu[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_UNPACK, ID_APP_EXIT};
    const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_UNPACK};
    std::vector<std::pair<std::string, bool>> duringStep;
    Gate gate;
    const Soon during(*window, [&] {
        program.app.OnIdle(0);
        frame_test::OpenMenu(*window, 0); // opening a menu runs its update handlers, but not now
        for (const UINT id : fileMenu) {
            duringStep.emplace_back("menu item " + std::to_string(id),
                                    frame_test::CommandEnabled(*window, id));
        }
        for (const UINT id : buttons) {
            duringStep.emplace_back("button " + std::to_string(id),
                                    frame_test::ToolButtonEnabled(*window, id));
        }
        frame_test::CloseMenu(*window);
        gate.Open();
    });
    CBackgroundStep::Run([&] { gate.Wait(); });
    EXPECT_EQ(handlerCalls, 0);
    ASSERT_GT(duringStep.size(), 3u);
    for (const auto& [what, enabled] : duringStep) {
        EXPECT_FALSE(enabled) << what;
    }
    // The step asked for an idle pass of its own, which asks the handlers again.
    EXPECT_TRUE(Eventually(unpackEnabled));
    EXPECT_GT(handlerCalls, 0);
    EXPECT_TRUE(frame_test::CommandEnabled(*window, ID_FILE_NEW));
}

TEST_F(BackgroundStepTest, AFileHandedOverWaitsUntilTheCommandHasEnded) {
    Gate gate;
    bool openedDuringStep = false;
    program.view->OnCommand(ID_FILE_OPEN, [&] {
        CommandLog().push_back("open begins");
        CBackgroundStep::Run([&] { gate.Wait(); });
        CommandLog().push_back("open ends");
    });
    const Soon during(*window, [&] {
        program.app.OpenHandedOverFile("/tmp/first.vsk");
        program.app.OpenHandedOverFile("/tmp/second.vsk");
        openedDuringStep = Contains(CommandLog(), "doc open /tmp/first.vsk");
        gate.Open();
    });
    program.frame->SendCommand(ID_FILE_OPEN);
    EXPECT_FALSE(openedDuringStep);
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{"open begins", "open ends"}));
    ASSERT_TRUE(Eventually([] { return Contains(CommandLog(), "doc open /tmp/second.vsk"); }));
    EXPECT_EQ(CommandLog(),
              (std::vector<std::string>{"open begins", "open ends", "doc open /tmp/first.vsk",
                                        "doc open /tmp/second.vsk"}));
    EXPECT_EQ(program.frame->GetWindowText(), "second.vsk - Vesk");

    // While a dialog is open the file waits too; with nothing open it opens at once.
    CommandLog().clear();
    CTestSeam::Get().ExpectDialog([&](CWnd&) {
        program.app.OpenHandedOverFile("/tmp/third.vsk");
        openedDuringStep = Contains(CommandLog(), "doc open /tmp/third.vsk");
        return static_cast<int>(IDCANCEL);
    });
    RegisterVeskDialogTemplates();
    program.view->OnCommand(ID_FILE_OPEN, [] { CDialog(IDD_ABOUTBOX).DoModal(); });
    program.frame->SendCommand(ID_FILE_OPEN);
    EXPECT_FALSE(openedDuringStep);
    ASSERT_TRUE(Eventually([] { return Contains(CommandLog(), "doc open /tmp/third.vsk"); }));
    CommandLog().clear();
    program.app.OpenHandedOverFile("/tmp/fourth.vsk");
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"doc open /tmp/fourth.vsk"});
}

// A command whose step runs until it is asked to stop or the gate opens.
class CloseDuringStepTest : public BackgroundStepTest {
protected:
    void SetUp() override {
        BackgroundStepTest::SetUp();
        program.view->OnCommand(ID_FILE_OPEN, [this] {
            const std::string result = CBackgroundStep::Run(
                [this] {
                    // Small waits on the worker only; the interface thread never sleeps.
                    for (int i = 0; i < 10000 && !gate; ++i) {
                        if (stop && !ignoreStop) {
                            return std::string("stopped");
                        }
                        std::this_thread::sleep_for(1ms);
                    }
                    return std::string(gate ? "finished" : "timed out");
                },
                [this] {
                    log.push_back("stop asked");
                    stop = true;
                });
            log.push_back("step " + result);
            log.push_back(window->IsWindowVisible() ? "window open" : "window closed");
        });
        // The close box is clicked once the step runs.
        closeBox = std::make_unique<Soon>(*window, [this] { frame_test::ClickCloseBox(*window); });
    }
    // The user's answer to the next stop question.
    void Answer(int answer) {
        CTestSeam::Get().AnswerMessageBox([this, answer](const CTestSeam::MessageBoxCall& box) {
            log.push_back("asked");
            question = box;
            return answer;
        });
    }
    void RunCommand() {
        program.frame->SendCommand(ID_FILE_OPEN);
        log.push_back("command returned");
    }

    std::vector<std::string> log;
    std::atomic<bool> stop{false};
    std::atomic<bool> gate{false};
    bool ignoreStop = false;
    CTestSeam::MessageBoxCall question;
    std::unique_ptr<Soon> closeBox;
};

TEST_F(CloseDuringStepTest, YesStopsTheStepAndClosesOnlyAfterTheCommand) {
    Answer(IDYES);
    RunCommand();
    EXPECT_EQ(question.text, "A copy is in progress. Stop it?\nThe file being written is removed; "
                             "files already complete stay.");
    EXPECT_EQ(question.caption, "Vesk");
    EXPECT_EQ(question.style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(window->IsWindowVisible());
    ASSERT_TRUE(Eventually([this] { return !window->IsWindowVisible(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "stop asked", "step stopped", "window open",
                                             "command returned"}));
}

TEST_F(CloseDuringStepTest, NoLetsTheStepFinishAndTheWindowStays) {
    Answer(IDNO);
    Answer(IDNO);
    // The step goes on after the answer; a second click on the close box asks again.
    Ticker ticker(*window, [this] {
        if (log.size() == 1) {
            frame_test::ClickCloseBox(*window);
        } else if (log.size() == 2) {
            gate = true;
        }
    });
    RunCommand();
    ticker.Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "asked", "step finished", "window open",
                                             "command returned"}));
    frame_test::RunLoopOnce();
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_FALSE(CModalState::HasWaitingWork());
}

TEST_F(CloseDuringStepTest, AStepThatDoesNotStopSaysItWaitsForTheDiskAndTheWindowStaysAlive) {
    CBackgroundStep::SetWaitingNoticeDelay(20ms);
    Answer(IDYES);
    ignoreStop = true; // stuck in the system: the stop is not seen
    program.frame->SetMessageText("Unpacking Vesk Archive...");
    int ticksAfterNotice = 0;
    bool secondCloseAsked = false;
    Ticker ticker(*window, [&] {
        if (program.Pane0() != CBackgroundStep::WaitingForDiskText()) {
            return;
        }
        if (++ticksAfterNotice == 1) {
            frame_test::ClickCloseBox(*window); // asked already: no second question
            secondCloseAsked = log.size() > 2;
        } else if (ticksAfterNotice == 3) {
            gate = true; // the disk answers at last
        }
    });
    RunCommand();
    ticker.Stop();
    EXPECT_GE(ticksAfterNotice, 3);
    EXPECT_FALSE(secondCloseAsked);
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "stop asked", "step finished", "window open",
                                             "command returned"}));
    // The step's end puts back the text the notice replaced.
    EXPECT_EQ(program.Pane0(), "Unpacking Vesk Archive...");
    EXPECT_TRUE(Eventually([this] { return !window->IsWindowVisible(); }));
}

} // namespace
