#include "FakeApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/Dialog.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <utility>

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(program.view, nullptr); }
    FakeProgram program;
};

TEST_F(FrameTest, StartsUntitledWithReadyAndTheViewsFirstUpdate) {
    EXPECT_EQ(program.frame->GetSafeHwnd()->windowTitle().toStdString(), "Untitled - Vesk");
    EXPECT_EQ(program.Pane0(), "Ready");
    EXPECT_EQ(program.view->m_nInitialUpdates, 1);
    EXPECT_EQ(program.view->GetStyle() & (LVS_REPORT | LVS_SHOWSELALWAYS),
              LVS_REPORT | LVS_SHOWSELALWAYS);
    CRect outer;
    program.frame->GetWindowRect(&outer);
    EXPECT_EQ(outer, CRect(30, 40, 460, 390));
}

TEST_F(FrameTest, OpeningReusesTheDocumentAndNamesTheCaption) {
    CDocument* first = program.view->GetDocument();
    CDocument* opened = program.app.OpenDocumentFile("/tmp/some dir/photos.vsk");
    EXPECT_EQ(opened, first);
    EXPECT_EQ(program.frame->GetSafeHwnd()->windowTitle().toStdString(), "photos.vsk - Vesk");
    EXPECT_EQ(opened->GetPathName(), "/tmp/some dir/photos.vsk");
    EXPECT_EQ(program.view->m_nInitialUpdates, 2);

    // A refused file fails the open and keeps the window.
    EXPECT_EQ(program.app.OpenDocumentFile("/tmp/refused.vsk"), nullptr);
    EXPECT_EQ(program.app.GetMainWnd(), program.frame);
    EXPECT_EQ(program.view->m_nInitialUpdates, 2);
}

TEST_F(FrameTest, CommandsGoToViewThenDocumentThenFrameThenApplication) {
    const std::pair<UINT, std::vector<std::string>> cases[] = {
        {ID_FILE_NEW, {"view new"}},             // view and application both handle it
        {ID_OPTIONS_SETTINGS, {"doc settings"}}, // document and application
        {ID_APP_ABOUT, {"app about"}},           // application alone
        {ID_EDIT_COPY, {}},                      // nobody
    };
    for (const auto& [id, expected] : cases) {
        CommandLog().clear();
        program.frame->SendCommand(id);
        EXPECT_EQ(CommandLog(), expected) << "command " << id;
    }
    // The frame's own: the View items.
    program.frame->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(program.frame->m_wndToolBar.GetToolBar()->isVisible());
}

TEST_F(FrameTest, UpdateHandlerDisablesAndEnablesMenuItemAndToolbarButton) {
    QAction* item = program.MenuItem(ID_FILE_UNPACK);
    QWidget* button = program.ToolButton(2);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(button, nullptr);
    program.app.OnIdle(0);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    program.view->m_bUnpackEnabled = TRUE;
    program.app.OnIdle(0);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"view unpack"});

    // A command disabled since the last update is dropped.
    program.view->m_bUnpackEnabled = FALSE;
    CommandLog().clear();
    program.frame->SendCommand(ID_FILE_UNPACK);
    EXPECT_TRUE(CommandLog().empty());
}

TEST_F(FrameTest, OpeningAMenuRunsItsUpdateHandlers) {
    program.view->m_bUnpackEnabled = TRUE;
    QMenu* file = program.frame->GetMenuBar()->actions().at(0)->menu();
    QAction* item = program.MenuItem(ID_FILE_UNPACK);
    item->setEnabled(false);
    file->popup(QPoint(0, 0));
    EXPECT_TRUE(item->isEnabled());
    file->hide();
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
    std::vector<std::pair<std::string, std::vector<std::string>>> actual;
    for (QAction* top : program.frame->GetMenuBar()->actions()) {
        std::vector<std::string> items;
        for (QAction* action : top->menu()->actions()) {
            items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(action->isChecked());
        }
        actual.emplace_back(top->text().toStdString(), items);
    }
    EXPECT_EQ(actual, expected);
}

// Presses a key at the main window and returns the commands that reached a handler.
std::vector<std::string> Press(FakeProgram& program, Qt::Key key, Qt::KeyboardModifiers mods) {
    CommandLog().clear();
    QTest::keyClick(program.frame->GetSafeHwnd(), key, mods);
    return CommandLog();
}

TEST_F(FrameTest, AcceleratorsReachTheirCommandsAndCtrlUDoesNothing) {
    program.view->m_bUnpackEnabled = TRUE;
    QApplication::setActiveWindow(program.frame->GetSafeHwnd());
    EXPECT_EQ(Press(program, Qt::Key_N, Qt::ControlModifier), std::vector<std::string>{"view new"});
    EXPECT_EQ(Press(program, Qt::Key_F12, Qt::ControlModifier),
              std::vector<std::string>{"view reset"});
    EXPECT_TRUE(Press(program, Qt::Key_U, Qt::ControlModifier).empty());
}

TEST_F(FrameTest, EditingPaneAndSaveKeysChangeNothingAndWriteNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QApplication::setActiveWindow(program.frame->GetSafeHwnd());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    program.frame->SetMessageText("Vesk Archive Created");
    const QString caption = program.frame->GetSafeHwnd()->windowTitle();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_S, Qt::ControlModifier},    {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},    {Qt::Key_Backspace, Qt::AltModifier},
        {Qt::Key_Delete, Qt::ShiftModifier}, {Qt::Key_Insert, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_F6, Qt::NoModifier},
        {Qt::Key_F6, Qt::ShiftModifier},
    };
    for (const auto& [key, mods] : keys) {
        EXPECT_TRUE(Press(program, key, mods).empty())
            << QKeySequence(key | mods).toString().toStdString();
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(program.frame->GetSafeHwnd()->windowTitle(), caption);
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
    program.view->m_bUnpackEnabled = TRUE;
    program.app.OnIdle(0);
    ASSERT_EQ(program.frame->m_wndToolBar.GetCount(), 3);
    QToolBar* bar = program.frame->m_wndToolBar.GetToolBar();
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(program.frame->GetMainWindow()->toolBarArea(bar), Qt::TopToolBarArea);
    for (int i = 0; i < 3; ++i) {
        QWidget* button = program.ToolButton(i);
        EXPECT_EQ(button->toolTip().toStdString(), expected[i].first);
        EXPECT_EQ(button->size(), QSize(40, 40).expandedTo(button->size()));
        QTest::mouseMove(button);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(program.Pane0(), expected[i].second);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(program.Pane0(), "Ready");
    }
}

TEST_F(FrameTest, ATextSetByACommandOutlastsThePromptItReplaced) {
    QWidget* button = program.ToolButton(0);
    QTest::mouseMove(button);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    ASSERT_EQ(program.Pane0(), "Create a new Vesk Archive");
    // The button's command runs and says what it does; then a dialog takes the mouse.
    program.frame->SetMessageText("Unpacking Vesk Archive...");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(program.Pane0(), "Unpacking Vesk Archive...");

    QMenu* options = program.frame->GetMenuBar()->actions().at(2)->menu();
    program.frame->GetMenuBar()->setActiveAction(program.frame->GetMenuBar()->actions().at(2));
    ASSERT_TRUE(options->isVisible());
    options->hide(); // opened and closed without a prompt shown
    EXPECT_EQ(program.Pane0(), "Unpacking Vesk Archive...");
}

TEST_F(FrameTest, HighlightedMenuItemShowsItsPromptAndReadyWhenTheMenuCloses) {
    QAction* top = program.frame->GetMenuBar()->actions().at(2);
    QMenu* options = top->menu();
    // Opened from the menu bar, as the user opens it.
    program.frame->GetMenuBar()->setActiveAction(top);
    ASSERT_TRUE(options->isVisible());
    options->setActiveAction(program.MenuItem(ID_OPTIONS_RESET_REGISTRY));
    EXPECT_EQ(program.Pane0(), "This will reset ant registry settings back to defaults.");
    options->setActiveAction(program.MenuItem(ID_OPTIONS_SETTINGS));
    EXPECT_EQ(program.Pane0(), "Change options...");
    options->hide();
    EXPECT_EQ(program.Pane0(), "Ready");
}

TEST_F(FrameTest, ViewItemsToggleTheBarsWithCheckMarks) {
    struct Case {
        UINT id;
        QWidget* bar;
    };
    const Case cases[] = {
        {ID_VIEW_TOOLBAR, program.frame->m_wndToolBar.GetSafeHwnd()},
        {ID_VIEW_STATUS_BAR, program.frame->m_wndStatusBar.GetSafeHwnd()},
    };
    for (const Case& c : cases) {
        QAction* item = program.MenuItem(c.id);
        program.app.OnIdle(0);
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        program.app.OnIdle(0);
        EXPECT_FALSE(c.bar->isVisible());
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        program.app.OnIdle(0);
        EXPECT_TRUE(c.bar->isVisible());
        EXPECT_TRUE(item->isChecked());
    }
}

TEST_F(FrameTest, HidingTheStatusBarHidesWhatSitsInItsPanes) {
    CRect pane;
    program.frame->m_wndStatusBar.GetItemRect(1, &pane);
    QWidget* statusBar = program.frame->m_wndStatusBar.GetSafeHwnd();
    const int spaces = statusBar->fontMetrics().horizontalAdvance(QString(40, ' '));
    EXPECT_GE(pane.Width(), spaces);
    EXPECT_LT(pane.Width(), spaces + 16);
    CRect bar;
    program.frame->m_wndStatusBar.GetClientRect(&bar);
    EXPECT_LE(pane.right, bar.right);

    QWidget child(statusBar);
    child.setGeometry(pane.left, pane.top, pane.Width(), pane.Height());
    child.show();
    program.frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(child.isVisible());
    program.frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(child.isVisible());
}

TEST_F(FrameTest, ALongMessageIsCutInPaneZeroAndNeverWidensTheWindow) {
    QWidget* window = program.frame->GetSafeHwnd();
    const QSize before = window->size();
    CRect progressBefore;
    program.frame->m_wndStatusBar.GetItemRect(1, &progressBefore);

    const std::string longText(400, 'W');
    program.frame->SetMessageText(longText);
    program.frame->RecalcLayout();

    EXPECT_EQ(program.Pane0(), longText);
    EXPECT_EQ(window->size(), before);
    EXPECT_LE(window->minimumSizeHint().width(), before.width());
    CRect progress;
    program.frame->m_wndStatusBar.GetItemRect(1, &progress);
    EXPECT_EQ(progress, progressBefore);
}

TEST_F(FrameTest, AnErrorOutOfACommandIsShownAndTheProgramGoesOn) {
    program.view->OnCommand(ID_FILE_OPEN, [] {
        throw platform::FileError("/media/disk/photos.002", "No space left on device");
    });
    CTestSeam::Get().AnswerMessageBox(IDOK);
    program.frame->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    const CTestSeam::MessageBoxCall& box = CTestSeam::Get().MessageBoxes().front();
    EXPECT_EQ(box.text, "/media/disk/photos.002\nNo space left on device");
    EXPECT_EQ(box.caption, "Vesk");
    EXPECT_EQ(box.style, MB_OK | MB_ICONSTOP);

    CommandLog().clear();
    program.frame->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"view new"});
}

TEST_F(FrameTest, ExitMakesACloseRequest) {
    bool closed = false;
    struct Watch : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) {
                *flag = true;
            }
            return false;
        }
    } watch;
    watch.flag = &closed;
    program.frame->GetSafeHwnd()->installEventFilter(&watch);
    program.MenuItem(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(program.frame->GetSafeHwnd()->isVisible());
}

} // namespace

namespace {

TEST_F(FrameTest, F10OpensTheMenuBarAtItsFirstMenu) {
    QApplication::setActiveWindow(program.frame->GetSafeHwnd());
    QMenu* file = program.frame->GetMenuBar()->actions().at(0)->menu();
    ASSERT_FALSE(file->isVisible());
    QTest::keyClick(program.frame->GetSafeHwnd(), Qt::Key_F10);
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(program.frame->GetMenuBar()->activeAction(),
              program.frame->GetMenuBar()->actions().at(0));
    file->hide();
    EXPECT_TRUE(CommandLog().empty());
}

TEST_F(FrameTest, TheToolbarBitmapsGreyIsTheButtonsOwnBackground) {
    QToolBar* bar = program.frame->m_wndToolBar.GetToolBar();
    program.frame->RecalcLayout();
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
    for (int i = 0; i < program.frame->m_wndToolBar.GetCount(); ++i) {
        QAction* action = program.frame->m_wndToolBar.GetButtonAction(i);
        const QImage icon = action->icon().pixmap(40, 40).toImage();
        // The bitmap's corner is its grey background: clear now; its red stays red.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "button " << i;
        QWidget* button = program.ToolButton(i);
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
}

TEST_F(FrameTest, TheMainWindowIsPaintedBeforeABoxThatFollowsAClosedDialog) {
    struct PaintWatch : QObject {
        QWidget* window = nullptr;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* e) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (e->type() == QEvent::Paint && widget != nullptr && widget->window() == window) {
                ++paints;
            }
            return false;
        }
    } watch;
    watch.window = program.frame->GetSafeHwnd();
    QCoreApplication::processEvents(); // nothing left to paint from the start
    QApplication::instance()->installEventFilter(&watch);
    int paintsBeforeBox = -1;
    int paintsWhenDialogClosed = -1;
    RegisterVeskDialogTemplates();
    CTestSeam::Get().ExpectDialog([](CWnd&) { return static_cast<int>(IDOK); });
    CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall&) {
        paintsBeforeBox = watch.paints;
        return static_cast<int>(IDOK);
    });
    program.view->OnCommand(ID_FILE_OPEN, [&] {
        CDialog(IDD_SETTINGS).DoModal();
        paintsWhenDialogClosed = watch.paints;
        AfxMessageBox("Vesk Archive Created", MB_OK);
    });
    program.frame->SendCommand(ID_FILE_OPEN);
    QApplication::instance()->removeEventFilter(&watch);
    // The list is among what was painted, between the dialog's end and the box.
    EXPECT_GT(paintsBeforeBox, paintsWhenDialogClosed);
    EXPECT_GE(paintsBeforeBox - paintsWhenDialogClosed, 2);
}

} // namespace
