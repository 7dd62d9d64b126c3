/*
 * Runs a small program's main frame window from outside and checks what a user would see: caption,
 * status pane, menus, toolbar, prompts, keys, message boxes and painting. The fixture builds a
 * fresh FakeProgram for each test. Tests drive it through SendCommand, the frame_test helpers or
 * an OnIdle pass, then read the result back from the window, from CommandLog, which names the
 * handlers that ran, or from CTestSeam, which answers and records modal boxes. The log is shared,
 * so a test clears it before a step it wants to judge alone. Answers for a box must be queued
 * before the command that opens it.
 */
#include "FakeApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/Dialog.h"
#include "framework/FrameTestDriver.h"
#include "framework/ProgressCtrl.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include "platform/FileError.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#endif

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class FrameTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use program.view
    // without a null check of their own.
    void SetUp() override { ASSERT_NE(program.view, nullptr); }
    FakeProgram program;
};

TEST_F(FrameTest, StartsUntitledWithReadyAndTheViewsFirstUpdate) {
    EXPECT_EQ(program.frame->GetWindowText(), "Untitled - Vesk");
    EXPECT_EQ(program.Pane0(), "Ready");
    // The count is a baseline for the next test: one update at start, one more for a successful
    // open.
    EXPECT_EQ(program.view->m_nInitialUpdates, 1);
    // Masking with both styles makes the comparison fail if either one is missing, while other
    // style bits the view may carry are ignored.
    EXPECT_EQ(program.view->GetStyle() & (LVS_REPORT | LVS_SHOWSELALWAYS),
              LVS_REPORT | LVS_SHOWSELALWAYS);
    CRect outer;
    program.frame->GetWindowRect(&outer);
    EXPECT_EQ(outer, CRect(30, 40, 460, 390));
}

TEST_F(FrameTest, OpeningReusesTheDocumentAndNamesTheCaption) {
    CDocument* first = program.view->GetDocument();
    CDocument* opened = program.app.OpenDocumentFile("/tmp/some dir/photos.vsk");
    // The same pointer comes back because the open refills the existing document. Code that holds
    // the view's document therefore keeps a valid pointer across an open.
    EXPECT_EQ(opened, first);
    EXPECT_EQ(program.frame->GetWindowText(), "photos.vsk - Vesk");
    EXPECT_EQ(opened->GetPathName(), "/tmp/some dir/photos.vsk");
    EXPECT_EQ(program.view->m_nInitialUpdates, 2);

    // A refused file fails the open and keeps the window.
    EXPECT_EQ(program.app.OpenDocumentFile("/tmp/refused.vsk"), nullptr);
    EXPECT_EQ(program.app.GetMainWnd(), program.frame);
    // Still 2, not 3: the refused open must stop before the view's initial update, or the view
    // would be reset for a document that did not load.
    EXPECT_EQ(program.view->m_nInitialUpdates, 2);
}

TEST_F(FrameTest, CommandsGoToViewThenDocumentThenFrameThenApplication) {
    // Each case pairs a command with the complete log it should leave. Where two targets handle a
    // command, a single entry shows that the first one in the route ended the search: ID_FILE_NEW
    // gives "view new" and nothing from the application.
    const std::pair<UINT, std::vector<std::string>> cases[] = {
        {ID_FILE_NEW, {"view new"}},             // view and application both handle it
        {ID_OPTIONS_SETTINGS, {"doc settings"}}, // document and application
        {ID_APP_ABOUT, {"app about"}},           // application alone
        {ID_EDIT_COPY, {}},                      // nobody
    };
    for (const auto& [id, expected] : cases) {
        // Without this, entries from the previous case would stay in the log and the whole-vector
        // comparison would fail.
        CommandLog().clear();
        program.frame->SendCommand(id);
        EXPECT_EQ(CommandLog(), expected) << "command " << id;
    }
    // The frame's own: the View items.
    program.frame->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(program.frame->m_wndToolBar.IsWindowVisible());
}

TEST_F(FrameTest, UpdateHandlerDisablesAndEnablesMenuItemAndToolbarButton) {
    CFrameWnd& frame = *program.frame;
    // Update handlers run during the idle pass. Changing m_bUnpackEnabled alone does not touch the
    // menu item or the button, so a pass has to follow each change before their state is read.
    program.app.OnIdle(0);
    EXPECT_FALSE(frame_test::CommandEnabled(frame, ID_FILE_UNPACK));
    EXPECT_FALSE(frame_test::ToolButtonEnabled(frame, ID_FILE_UNPACK));

    program.view->m_bUnpackEnabled = TRUE;
    program.app.OnIdle(0);
    EXPECT_TRUE(frame_test::CommandEnabled(frame, ID_FILE_UNPACK));
    EXPECT_TRUE(frame_test::ToolButtonEnabled(frame, ID_FILE_UNPACK));
    frame_test::ClickToolButton(frame, ID_FILE_UNPACK);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"view unpack"});

    // A command disabled since the last update is dropped.
    program.view->m_bUnpackEnabled = FALSE;
    // The click above left "view unpack" in the log. No idle pass runs after the flag is cleared,
    // so the item and button may still look enabled; the empty log shows that SendCommand asks the
    // update handler again instead of relying on that look.
    CommandLog().clear();
    program.frame->SendCommand(ID_FILE_UNPACK);
    EXPECT_TRUE(CommandLog().empty());
}

TEST_F(FrameTest, OpeningAMenuRunsItsUpdateHandlers) {
    program.app.OnIdle(0);
    ASSERT_FALSE(frame_test::CommandEnabled(*program.frame, ID_FILE_UNPACK));
    // No OnIdle follows this change on purpose. Opening the menu is then the one step left that
    // can enable the item before it is checked.
    program.view->m_bUnpackEnabled = TRUE;
    frame_test::OpenMenu(*program.frame, 0);
    EXPECT_TRUE(frame_test::CommandEnabled(*program.frame, ID_FILE_UNPACK));
    frame_test::CloseMenu(*program.frame);
}

TEST_F(FrameTest, MenuBarHasItsItemsTextsAndSeparatorsInOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"&File",
         {"&New Vesk...\tCtrl+N", "&Open Vesk...\tCtrl+O", "-", "&Unpack Vesk\tCtrl+U", "-",
          "E&xit"}},
        {"&View", {"&Toolbar", "&Status Bar"}},
        {"&Options", {"&Settings...", "-", "&Reset Registry Settings\tCtrl-F12"}},
        {"&Help", {"&About Vesk..."}},
    };
    EXPECT_EQ(frame_test::MenuBarTexts(*program.frame), expected);
    // No idle pass has run and no menu has been opened here, so the check marks are still unset
    // although both bars are showing. They appear once update handlers run, as
    // ViewItemsToggleTheBarsWithCheckMarks shows.
    for (const UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        EXPECT_FALSE(frame_test::MenuItemChecked(*program.frame, id)) << id;
    }
#ifndef _WIN32
    // Qt would add a shortcut of its own beside the frame's accelerators; a
    // Windows menu item's text after the tab is text alone.
    for (QAction* top : program.frame->GetMenuBar()->actions()) {
        for (QAction* action : top->menu()->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(action->isChecked());
        }
    }
#endif
}

// Presses a key at the main window and returns the commands that reached a handler.
std::vector<std::string> Press(FakeProgram& program, const std::string& keys) {
    // Clearing first makes the returned log belong to this key alone; it is returned by value, so
    // a later clear does not change what the caller holds.
    CommandLog().clear();
    frame_test::PressKey(*program.frame, keys);
    return CommandLog();
}

TEST_F(FrameTest, AcceleratorsReachTheirCommandsAndCtrlUDoesNothing) {
    // Unpack is enabled so that the empty result for Ctrl+U can't be put down to a disabled
    // command. The menu text names that key, but no accelerator carries it to the handler.
    program.view->m_bUnpackEnabled = TRUE;
    EXPECT_EQ(Press(program, "Ctrl+N"), std::vector<std::string>{"view new"});
    EXPECT_EQ(Press(program, "Ctrl+F12"), std::vector<std::string>{"view reset"});
    EXPECT_TRUE(Press(program, "Ctrl+U").empty());
}

TEST_F(FrameTest, EditingPaneAndSaveKeysChangeNothingAndWriteNoFile) {
    testing_support::TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process. Moving it into an empty temporary folder
    // means that a file saved under a relative name would land where the test can see it.
    std::filesystem::current_path(testing_support::PathOf(dir.Path()));
    // A text other than "Ready" is needed here: if a key reset the pane to its idle message, the
    // later comparison would notice.
    program.frame->SetMessageText("Vesk Archive Created");
    const std::string caption = program.frame->GetWindowText();
    const char* const keys[] = {"Ctrl+S",        "Ctrl+C",    "Ctrl+V",   "Ctrl+X",    "Ctrl+Z",
                                "Alt+Backspace", "Shift+Del", "Ctrl+Ins", "Shift+Ins", "F6",
                                "Shift+F6"};
    // The range expression is looked up before the loop variable comes into scope, so the second
    // "keys" is the array and the one in the body is the current string.
    for (const char* keys : keys) {
        EXPECT_TRUE(Press(program, keys).empty()) << keys;
    }
    // Goes back before the checks and before dir is destroyed, so the process is not left standing
    // in a folder that is about to be removed.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(testing_support::PathOf(dir.Path())));
    EXPECT_EQ(program.frame->GetWindowText(), caption);
    EXPECT_EQ(program.Pane0(), "Vesk Archive Created");
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
    EXPECT_TRUE(CTestSeam::Get().FileDialogs().empty());
}

TEST_F(FrameTest, ToolbarButtonsShowTooltipsAndPromptsThenReady) {
    const std::pair<std::string, std::string> expected[] = {
        {"New", "Create a new Vesk Archive"},
        {"Open", "Open an existing Vesk Archive"},
        {"Unpack", "Unpack Vesk Archive"},
    };
    const UINT ids[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_UNPACK};
    // Every button enabled: the system's toolbar makes no disabled button hot.
    program.view->OnCommand(ID_FILE_OPEN, [] {});
    program.view->m_bUnpackEnabled = TRUE;
    program.app.OnIdle(0);
    ASSERT_EQ(program.frame->m_wndToolBar.GetCount(), 3);
#ifndef _WIN32
    // Where the Qt half's bar may go, and its buttons' size; the system's
    // toolbar takes its buttons' size from the bitmap it loads.
    QToolBar* bar = program.frame->m_wndToolBar.GetToolBar();
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(program.frame->GetMainWindow()->toolBarArea(bar), Qt::TopToolBarArea);
    for (int i = 0; i < 3; ++i) {
        QWidget* button = program.ToolButton(i);
        // expandedTo takes the larger of each side, so equality holds when the button is at least
        // 40 by 40. A 38 by 44 button would be compared with 40 by 44 and fail, while 46 by 44
        // passes.
        EXPECT_EQ(button->size(), QSize(40, 40).expandedTo(button->size()));
    }
#endif
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame_test::ToolButtonTip(*program.frame, ids[i]), expected[i].first);
        frame_test::PointAtToolButton(*program.frame, ids[i]);
        EXPECT_EQ(program.Pane0(), expected[i].second);
        frame_test::LeaveToolButton(*program.frame, ids[i]);
        // Checked inside the loop so that each button starts from "Ready"; a prompt left behind by
        // one button can't pass for the next one's.
        EXPECT_EQ(program.Pane0(), "Ready") << "button " << i;
    }
}

TEST_F(FrameTest, ATextSetByACommandOutlastsThePromptItReplaced) {
    frame_test::PointAtToolButton(*program.frame, ID_FILE_NEW);
    ASSERT_EQ(program.Pane0(), "Create a new Vesk Archive");
    // The button's command runs and says what it does; then a dialog takes the mouse.
    program.frame->SetMessageText("Unpacking Vesk Archive...");
    frame_test::LeaveToolButton(*program.frame, ID_FILE_NEW);
    EXPECT_EQ(program.Pane0(), "Unpacking Vesk Archive...");

    frame_test::OpenMenu(*program.frame, 2);
    frame_test::CloseMenu(*program.frame); // opened and closed without a prompt shown
    EXPECT_EQ(program.Pane0(), "Unpacking Vesk Archive...");
}

TEST_F(FrameTest, HighlightedMenuItemShowsItsPromptAndReadyWhenTheMenuCloses) {
    // Opened from the menu bar, as the user opens it.
    frame_test::OpenMenu(*program.frame, 2);
    frame_test::HighlightMenuItem(*program.frame, ID_OPTIONS_RESET_REGISTRY);
    EXPECT_EQ(program.Pane0(), "This will reset ant registry settings back to defaults.");
    frame_test::HighlightMenuItem(*program.frame, ID_OPTIONS_SETTINGS);
    EXPECT_EQ(program.Pane0(), "Change options...");
    frame_test::CloseMenu(*program.frame);
    EXPECT_EQ(program.Pane0(), "Ready");
}

TEST_F(FrameTest, ViewItemsToggleTheBarsWithCheckMarks) {
    struct Case {
        UINT id;
        CWnd* bar;
    };
    const Case cases[] = {
        {ID_VIEW_TOOLBAR, &program.frame->m_wndToolBar},
        {ID_VIEW_STATUS_BAR, &program.frame->m_wndStatusBar},
    };
    CFrameWnd& frame = *program.frame;
    // Each bar goes through a full cycle of shown, hidden and shown, so it is left as it was
    // found. The idle pass after each choice refreshes the check mark, which follows the bar's
    // visibility.
    for (const Case& c : cases) {
        program.app.OnIdle(0);
        EXPECT_TRUE(frame_test::MenuItemChecked(frame, c.id));
        frame_test::ChooseMenuItem(frame, c.id);
        program.app.OnIdle(0);
        EXPECT_FALSE(c.bar->IsWindowVisible());
        EXPECT_FALSE(frame_test::MenuItemChecked(frame, c.id));
        frame_test::ChooseMenuItem(frame, c.id);
        program.app.OnIdle(0);
        EXPECT_TRUE(c.bar->IsWindowVisible());
        EXPECT_TRUE(frame_test::MenuItemChecked(frame, c.id));
    }
}

TEST_F(FrameTest, HidingTheStatusBarHidesWhatSitsInItsPanes) {
    CRect pane;
    program.frame->m_wndStatusBar.GetItemRect(1, &pane);
#ifndef _WIN32
    // The pane is as wide as its indicator's text in the bar's font; on
    // Windows the system's status bar sizes its parts.
    QWidget* statusBar = program.frame->m_wndStatusBar.GetSafeHwnd();
    const int spaces = statusBar->fontMetrics().horizontalAdvance(QString(40, ' '));
    // These two bounds allow for up to 15 pixels of margin: if forty blanks measure 160 pixels, a
    // width from 160 to 175 passes.
    EXPECT_GE(pane.Width(), spaces);
    EXPECT_LT(pane.Width(), spaces + 16);
#endif
    EXPECT_GT(pane.Width(), 0);
    CRect bar;
    program.frame->m_wndStatusBar.GetClientRect(&bar);
    // A pane reaching past the bar's client area would have its right end cut off, and with it
    // whatever window is laid over the pane.
    EXPECT_LE(pane.right, bar.right);

    // What the program puts there: a progress bar over the pane.
    CProgressCtrl child;
    // The bar is the child's parent and the child itself is never told to hide. Its reported
    // visibility therefore has to follow the parent's, off with the first command and back on with
    // the second.
    ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, pane, &program.frame->m_wndStatusBar, 1));
    EXPECT_TRUE(child.IsWindowVisible());
    program.frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(child.IsWindowVisible());
    program.frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(child.IsWindowVisible());
}

TEST_F(FrameTest, ALongMessageIsCutInPaneZeroAndNeverWidensTheWindow) {
    CRect before;
    program.frame->GetWindowRect(&before);
    CRect progressBefore;
    program.frame->m_wndStatusBar.GetItemRect(1, &progressBefore);

    // Far wider than the frame, so a layout that made room for the text would have to widen the
    // window or push pane 1 aside.
    const std::string longText(400, 'W');
    program.frame->SetMessageText(longText);
    // Forces the layout now; a change of size left pending would otherwise escape the comparison.
    program.frame->RecalcLayout();

    // Pane 0 keeps the full string. Only the drawing is cut, so reading the text back gives all
    // 400 characters.
    EXPECT_EQ(program.Pane0(), longText);
    CRect after;
    program.frame->GetWindowRect(&after);
    EXPECT_EQ(after, before);
#ifndef _WIN32
    // Qt lets a layout's wish grow a window; a Windows window keeps its size.
    EXPECT_LE(program.frame->GetSafeHwnd()->minimumSizeHint().width(), before.Width());
#endif
    CRect progress;
    program.frame->m_wndStatusBar.GetItemRect(1, &progress);
    EXPECT_EQ(progress, progressBefore);
}

TEST_F(FrameTest, AnErrorOutOfACommandIsShownAndTheProgramGoesOn) {
    // The exception leaves the handler uncaught. The frame's dispatch has to catch it and turn it
    // into a box with path and reason on separate lines, or it would escape through SendCommand
    // into the test.
    program.view->OnCommand(ID_FILE_OPEN, [] {
        throw platform::FileError("/media/disk/photos.002", "No space left on device");
    });
    CTestSeam::Get().AnswerMessageBox(IDOK);
    program.frame->SendCommand(ID_FILE_OPEN);
    // A fatal check, because front() on an empty list is undefined.
    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const CTestSeam::MessageBoxCall& box = CTestSeam::Get().MessageBoxes().front();
    EXPECT_EQ(box.text, "/media/disk/photos.002\nNo space left on device");
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK | MB_ICONSTOP);

    CommandLog().clear();
    // A second command shows that dispatch still works after the exception was caught.
    program.frame->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"view new"});
}

TEST_F(FrameTest, ExitMakesACloseRequest) {
    bool closed = false;
    // The watch takes two callbacks, one for paints and one for the close request. This test needs
    // the second and passes an empty function for the first.
    const frame_test::FrameWatch watch(
        *program.frame, [] {}, [&closed] { closed = true; });
    frame_test::ChooseMenuItem(*program.frame, ID_APP_EXIT);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(program.frame->IsWindowVisible());
    frame_test::ForgetQuitRequest();
}

} // namespace

namespace {

TEST_F(FrameTest, F10OpensTheMenuBarAtItsFirstMenu) {
#ifdef _WIN32
    GTEST_SKIP() << "F10 is the system's own on Windows: the frame leaves it to the default "
                    "window procedure, whose menu loop opens the bar; the Qt half opens it itself";
#else
    QApplication::setActiveWindow(program.frame->GetSafeHwnd());
    QMenu* file = program.frame->GetMenuBar()->actions().at(0)->menu();
    // Makes sure that the menu seen open below was opened by the key press.
    ASSERT_FALSE(file->isVisible());
    QTest::keyClick(program.frame->GetSafeHwnd(), Qt::Key_F10);
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(program.frame->GetMenuBar()->activeAction(),
              program.frame->GetMenuBar()->actions().at(0));
    file->hide();
    // F10 moves into the menu bar without choosing anything, so no handler may have run.
    EXPECT_TRUE(CommandLog().empty());
#endif
}

TEST_F(FrameTest, TheToolbarBitmapsGreyIsTheButtonsOwnBackground) {
#ifdef _WIN32
    GTEST_SKIP() << "the Qt half's drawing is read back from its widget; on Windows the bitmap's "
                    "grey is made the button face's colour as the bitmap is made, and the driver "
                    "has no grab of the screen to read the drawn bar back";
#else
    QToolBar* bar = program.frame->m_wndToolBar.GetToolBar();
    program.frame->RecalcLayout();
    // RGB32 pixels read back with full alpha, which makes them directly comparable with values
    // made by qRgb.
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
    for (int i = 0; i < program.frame->m_wndToolBar.GetCount(); ++i) {
        QAction* action = program.frame->m_wndToolBar.GetButtonAction(i);
        const QImage icon = action->icon().pixmap(40, 40).toImage();
        // The bitmap's corner is its grey background: clear now; its red stays red.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "button " << i;
        QWidget* button = program.ToolButton(i);
        // Finds the icon's top left pixel from the button's middle, whatever margin the button
        // has. For a 40 by 40 button at (0, 0), QRect gives the centre as (19, 19), so the corner
        // is (0, 0); for a 50 by 50 one the centre is (24, 24) and the corner (5, 5).
        const QPoint iconCorner = button->geometry().center() - QPoint(19, 19);
        // Where the grey was, the bar shows as it does beside the last button.
        const QPoint beside(bar->width() - 3, iconCorner.y());
        ASSERT_TRUE(shown.rect().contains(iconCorner));
        EXPECT_NE(shown.pixel(iconCorner), grey) << "button " << i;
        EXPECT_EQ(shown.pixel(iconCorner), shown.pixel(beside)) << "button " << i;
    }
    const QImage newIcon =
        program.frame->m_wndToolBar.GetButtonAction(0)->icon().pixmap(40, 40).toImage();
    EXPECT_EQ(newIcon.pixel(11, 3), qRgb(0xFF, 0, 0));
#endif
}

TEST_F(FrameTest, TheMainWindowIsPaintedBeforeABoxThatFollowsAClosedDialog) {
    frame_test::Wait(0); // nothing left to paint from the start
    int paints = 0;
    // Held by pointer so that the watch can be ended with reset() before the checks. The counter
    // is declared earlier and outlives it, since the callback holds a reference to it.
    auto watch = std::make_unique<frame_test::FrameWatch>(
        *program.frame, [&paints] { ++paints; }, [] {});
    // Starting at -1 marks a step that never ran: if neither the dialog nor the box is reached, -1
    // > -1 is false and the test fails.
    int paintsBeforeBox = -1;
    int paintsWhenDialogClosed = -1;
    RegisterVeskDialogTemplates();
    CTestSeam::Get().ExpectDialog([](CWnd&) { return static_cast<int>(IDOK); });
    CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall&) {
        paintsBeforeBox = paints;
        return static_cast<int>(IDOK);
    });
    // The count is taken between DoModal's return and the box. Paints that raise it after that
    // point must happen inside AfxMessageBox, before the scripted answer is called.
    program.view->OnCommand(ID_FILE_OPEN, [&] {
        CDialog(IDD_SETTINGS).DoModal();
        paintsWhenDialogClosed = paints;
        AfxMessageBox("Vesk Archive Created", MB_OK);
    });
    program.frame->SendCommand(ID_FILE_OPEN);
    watch.reset();
    // The list is among what was painted, between the dialog's end and the box.
    EXPECT_GT(paintsBeforeBox, paintsWhenDialogClosed);
    // Two paints at the least, so one window repainting alone is not enough: with 5 counted when
    // the dialog closed, the box must find 7 or more.
    EXPECT_GE(paintsBeforeBox - paintsWhenDialogClosed, 2);
}

} // namespace
