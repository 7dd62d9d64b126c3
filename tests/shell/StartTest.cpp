// Starting the program: without a file, with a description in each form, with
// an empty description, with a file that is not one, and a file handed over
// by a later start while the program runs.
#include "VeskProgram.h"

#include "shell/ShellOpenClient.h"

#include "res/ResourceIds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the whole program inside the test process with different command lines and files, then
// looks at the caption, the list rows, the panes, the Unpack command and the message boxes.
// Answers to boxes are queued in CTestSeam before the step that raises them, often the VeskProgram
// constructor itself. Idle or a round of event processing comes before the state of menu items and
// buttons is read. Where a later start hands over a file, its client runs on a second thread while
// the test's own thread keeps the event loop going, as the client blocks until it is served.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override { ClearProfile(); }

    // The two columns every start shows.
    static void ExpectColumns(const VeskProgram& program) {
        const CListCtrl& list = program.List();
        // An ASSERT here leaves only this helper; the calling test goes on with its remaining
        // checks.
        ASSERT_EQ(list.GetColumnCount(), 2);
        EXPECT_EQ(list.GetColumnText(0), "Filename");
        EXPECT_EQ(list.GetColumnText(1), "Description");
        EXPECT_EQ(list.GetColumnWidth(0), 200);
        EXPECT_EQ(list.GetColumnWidth(1), 200);
        EXPECT_EQ(list.GetColumnFormat(0), LVCFMT_LEFT);
        EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_LEFT);
    }
    static bool UnpackEnabled(const VeskProgram& program) {
        // Reads the command's state in both places. If they disagree, the expectation fails the
        // test and the result is false, so a caller that expects false does not hide the
        // difference.
        const bool menu = program.MenuItem(ID_FILE_UNPACK)->isEnabled();
        const bool button = program.ToolButton(2)->isEnabled();
        EXPECT_EQ(menu, button) << "menu item and toolbar button disagree";
        return menu && button;
    }

    // Made anew for each test and destroyed after the test body, so the files outlast the program
    // that has them open.
    ArchiveFiles m_files;
};

TEST_F(StartTest, WithoutAFileShowsAnEmptyUntitledList) {
    VeskProgram program;
    ASSERT_TRUE(program.started);
    program.Idle();

    EXPECT_TRUE(program.Frame()->IsWindowVisible());
    EXPECT_EQ(program.Caption(), "Untitled - Vesk");
    ExpectColumns(program);
    EXPECT_EQ(program.List().GetItemCount(), 0);
    // Unpack is off only because no file was opened. The tests below find it on even for a file
    // that yields no rows.
    EXPECT_FALSE(UnpackEnabled(program));
    EXPECT_TRUE(program.MenuItem(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(program.ToolButton(0)->isEnabled());
    EXPECT_TRUE(program.ToolButton(1)->isEnabled());
    EXPECT_EQ(program.Pane(0), "Ready");
    EXPECT_EQ(program.Pane(1), std::string(40, ' '));
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
}

TEST_F(StartTest, WithADescriptionInEachFormListsItsPieces) {
    const struct {
        const char* form;
        QByteArray bytes;
    } cases[] = {
        {"binary", ArchiveFiles::Binary("photos.jpg", 3)},
        {"text", ArchiveFiles::Text("photos.jpg", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // The form goes into the file name, so the two rounds use different files and the expected
        // piece names differ as well.
        const std::string path = m_files.Write(std::string("photos-") + c.form + ".vsk", c.bytes);
        VeskProgram program({path});
        ASSERT_TRUE(program.started);
        program.Idle();

        const std::string title = std::string("photos-") + c.form + ".vsk";
        EXPECT_EQ(program.Doc()->GetTitle(), title);
        EXPECT_EQ(program.Caption(), title + " - Vesk");
        ExpectColumns(program);
        const std::string stem = std::string("photos-") + c.form;
        // The first row is the name held in the description. The pieces are named after the
        // description file instead: photos-text.vsk with a count of 3 gives photos-text.001 to
        // photos-text.003, with no trace of photos.jpg.
        const std::vector<std::pair<std::string, std::string>> rows{
            {"photos.jpg", "Vesked File"},
            {stem + ".001", ""},
            {stem + ".002", ""},
            {stem + ".003", ""},
        };
        EXPECT_EQ(program.Rows(), rows);
        EXPECT_TRUE(UnpackEnabled(program));
        // The text set while reading stays in the pane after the file has been opened.
        EXPECT_EQ(program.Pane(0), "Reading Vesk Archive...");
        EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
    }
}

// The shell's print and DDE switches ask for nothing the program does: it
// starts as without them, and a file named with them is opened, not printed.
TEST_F(StartTest, WithThePrintOrDdeSwitchStartsAsWithoutIt) {
    const std::string path = m_files.Write("photos.vsk", ArchiveFiles::Binary("photos.jpg", 2));
    const std::vector<std::pair<std::string, std::string>> rows{
        {"photos.jpg", "Vesked File"}, {"photos.001", ""}, {"photos.002", ""}};
    // The switches come in either case, and before or after the path. With -pt the three words
    // after the path must not be taken for files to open.
    const std::vector<std::vector<std::string>> withFile = {
        {"-p", path},  {"-P", path},   {"-pt", path, "Printer", "Driver", "Port"},
        {"-PT", path}, {"-dde", path}, {"-DDE", path},
        {path, "-p"},
    };
    for (const auto& args : withFile) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // The check for no boxes further down is meant for this start alone, so the seam is reset
        // in each round.
        CTestSeam::Get().Reset();
        VeskProgram program(args);
        ASSERT_TRUE(program.started);
        // Stops the test here if there is no frame, as the lines below use the pointer directly.
        ASSERT_NE(program.Frame(), nullptr);
        program.Idle();
        EXPECT_TRUE(program.Frame()->IsWindowVisible());
        EXPECT_EQ(program.Caption(), "photos.vsk - Vesk");
        EXPECT_EQ(program.Rows(), rows);
        EXPECT_TRUE(UnpackEnabled(program));
        EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());
    }
    // With a switch alone there is no path to open, and -pt also lacks its three words. The start
    // must then end in the same untitled, empty window as one without arguments.
    for (const char* flag : {"-p", "-pt", "-dde", "-Dde"}) {
        SCOPED_TRACE(flag);
        VeskProgram program({flag});
        ASSERT_TRUE(program.started);
        ASSERT_NE(program.Frame(), nullptr);
        program.Idle();
        EXPECT_TRUE(program.Frame()->IsWindowVisible());
        EXPECT_EQ(program.Caption(), "Untitled - Vesk");
        EXPECT_EQ(program.List().GetItemCount(), 0);
    }
}

TEST_F(StartTest, WithAnEmptyDescriptionSaysItIsBlankAndEnds) {
    const std::string path = m_files.Write("new.vsk", {});
    // Queued first, because the box is raised while the program is being constructed.
    CTestSeam::Get().AnswerMessageBox(IDOK);
    VeskProgram program({path});

    // An empty file is the one case here in which the start gives up: no main window is left
    // behind. A damaged or unreadable description also raises a box, but the program goes on.
    EXPECT_FALSE(program.started);
    EXPECT_EQ(program.app.GetMainWnd(), nullptr);
    const auto& boxes = CTestSeam::Get().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This is a blank vesk archive.\n\nNOTE: Creating a new document "
                             "from the desktop does not currently work.");
    EXPECT_EQ(boxes[0].caption, "Vesk");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(StartTest, WithAFileThatIsNoDescriptionShowsAnEmptyListWithUnpackEnabled) {
    // Plain text that is neither the binary nor the text form of a description.
    const std::string path = m_files.Write("notes.vsk", "Dear diary,\r\nnothing happened.\r\n");
    CTestSeam::Get().AnswerMessageBox(IDOK);
    VeskProgram program({path});
    ASSERT_TRUE(program.started);
    program.Idle();

    const auto& boxes = CTestSeam::Get().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This is not a valid vesk file, or the package is damaged\n");
    EXPECT_EQ(program.Caption(), "notes.vsk - Vesk");
    ExpectColumns(program);
    EXPECT_EQ(program.List().GetItemCount(), 0);
    // Unpack is enabled although the list is empty, so its state does not follow the number of
    // rows.
    EXPECT_TRUE(UnpackEnabled(program));
    EXPECT_EQ(program.Pane(0), "Reading Vesk Archive...");
}

// A description that cannot be read ends as a command's failure does: a box
// that says which file and why, then the window, as for a damaged description.
TEST_F(StartTest, WithADescriptionThatCannotBeReadSaysWhyAndGoesOn) {
    // The link leads to the process's own memory. Opening that works, but reading begins at
    // address 0, which is not mapped, so the failure comes from the read and not from the open.
    const std::string unreadable = m_files.Path("unreadable.vsk");
    const std::string fifo = m_files.Path("fifo.vsk");
    // Reading it fails with an I/O error, as on a damaged disk.
    ASSERT_EQ(::symlink("/proc/self/mem", unreadable.c_str()), 0);
    // Nobody ever opens the other end of this FIFO, so a plain blocking open for reading would
    // hang the start.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The two failures are told differently: the read error names the path and the system's reason
    // under a stop icon, while the FIFO is refused at opening, with a box that has no icon and no
    // path.
    const struct {
        const char* name;
        std::string path;
        std::string box;
        UINT style;
    } cases[] = {
        {"an I/O error", unreadable,
         unreadable + "\nInput/output error\n\n" + CVeskDoc::kUnreadableText, MB_OK | MB_ICONSTOP},
        // Opened without waiting for a writer that never comes.
        {"a FIFO", fifo, "Error opening Vesk Description File (.VSK)\nNot a regular file (a FIFO)",
         MB_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeam::Get().Reset();
        CTestSeam::Get().AnswerMessageBox(IDOK);
        VeskProgram program({c.path});
        ASSERT_TRUE(program.started);
        program.Idle();

        const auto& boxes = CTestSeam::Get().MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "Vesk");
        EXPECT_EQ(boxes[0].style, c.style);
        EXPECT_TRUE(program.Frame()->IsWindowVisible());
        // The caption shows the name of the link itself, not that of the file it points to.
        EXPECT_EQ(program.Caption(),
                  QFileInfo(QString::fromStdString(c.path)).fileName().toStdString() + " - Vesk");
        EXPECT_EQ(program.List().GetItemCount(), 0);
        EXPECT_TRUE(UnpackEnabled(program));
        // No pieces in the engine matches the empty list, so nothing half read is left over.
        EXPECT_EQ(program.Doc()->m_engine.m_nPieceCount, 0u);
    }
    struct stat st {};
    // lstat looks at the entry itself, so a FIFO that had been replaced by a file or a link would
    // show.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

TEST_F(StartTest, ADescriptionThatCannotBeReadHandedToTheRunningCopyIsToldAndTheCopyGoesOn) {
    const std::string good = m_files.Write("photos.vsk", ArchiveFiles::Binary("movie.mkv", 2));
    // The second argument is true in the two tests that reach the program through
    // CShellOpenClient. The test with the open box calls OnShellOpen itself and leaves it out.
    VeskProgram program({good}, true);
    ASSERT_TRUE(program.started);
    program.Idle();
    // One row for the name and two for the pieces. Starting with a filled list makes the later
    // drop to 0 rows visible.
    ASSERT_EQ(program.List().GetItemCount(), 3);
    const std::string unreadable = m_files.Path("unreadable.vsk");
    ASSERT_EQ(::symlink("/proc/self/mem", unreadable.c_str()), 0);

    // Each later start blocks on its socket while this copy's event loop runs.
    const auto handOff = [&](const std::string& path, int rowsAfter) {
        // Written on the client's thread and polled on this one, hence atomic. The result needs no
        // such care, since it is read only after the join.
        std::atomic<bool> done = false;
        CShellOpenClient::Result result = CShellOpenClient::Result::NoRunningCopy;
        std::thread later([&] {
            result = CShellOpenClient::HandOff(QString::fromStdString(path));
            done = true;
        });
        const QDeadlineTimer deadline(10000);
        // Waits for both the client's return and the expected rows, because either may come first.
        // After ten seconds the polling stops and the checks below report what is missing.
        while ((!done || program.List().GetItemCount() != rowsAfter) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        later.join();
        // One more round, so that updates posted by the open are handled before the caller looks
        // at the window.
        QCoreApplication::processEvents();
        EXPECT_EQ(result, CShellOpenClient::Result::Delivered);
    };
    // The box comes up while handOff processes events, so its answer has to be waiting by then.
    CTestSeam::Get().AnswerMessageBox(IDOK);
    handOff(unreadable, 0);

    const auto& boxes = CTestSeam::Get().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, unreadable + "\nInput/output error\n\n" + CVeskDoc::kUnreadableText);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    ASSERT_NE(program.Frame(), nullptr);
    EXPECT_TRUE(program.Frame()->IsWindowVisible());
    EXPECT_EQ(program.Caption(), "unreadable.vsk - Vesk");
    // The list agrees with the engine, which holds no pieces now.
    EXPECT_EQ(program.List().GetItemCount(), 0);
    EXPECT_EQ(program.Doc()->m_engine.m_nPieceCount, 0u);

    // The copy goes on taking files.
    handOff(good, 3);
    EXPECT_EQ(program.Caption(), "photos.vsk - Vesk");
    EXPECT_EQ(program.List().GetItemCount(), 3);
}

TEST_F(StartTest, AFileHandedOverByALaterStartIsOpenedInTheRunningWindow) {
    VeskProgram program({}, true);
    ASSERT_TRUE(program.started);
    program.Idle();
    // Unpack must be off at this point, or finding it on at the end would say nothing about the
    // hand-over.
    ASSERT_FALSE(UnpackEnabled(program));
    const std::string path = m_files.Write("later.vsk", ArchiveFiles::Binary("movie.mkv", 2));

    // The later start blocks on its socket while this copy's event loop runs.
    std::atomic<bool> done = false;
    // Starts as a failure value, so the check for Delivered passes only if the client really
    // reported it.
    CShellOpenClient::Result result = CShellOpenClient::Result::NoRunningCopy;
    std::thread later([&] {
        result = CShellOpenClient::HandOff(QString::fromStdString(path));
        done = true;
    });
    const QDeadlineTimer deadline(10000);
    // The list is empty at first, so the first row to appear shows that the file was opened.
    while ((!done || program.List().GetItemCount() == 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    later.join();
    // No input follows the hand-over: the open itself must bring the toolbar up to date.
    QCoreApplication::processEvents();

    EXPECT_EQ(result, CShellOpenClient::Result::Delivered);
    EXPECT_EQ(program.Caption(), "later.vsk - Vesk");
    ExpectColumns(program);
    // The piece names come from later.vsk, the file handed over, and the first row from the name
    // inside it.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"movie.mkv", "Vesked File"}, {"later.001", ""}, {"later.002", ""}};
    EXPECT_EQ(program.Rows(), rows);
    EXPECT_TRUE(UnpackEnabled(program));
}

TEST_F(StartTest, AFileHandedOverWhileABoxIsOpenWaitsUntilTheBoxIsClosed) {
    VeskProgram program;
    ASSERT_TRUE(program.started);
    program.Idle();
    const std::string path = m_files.Write("later.vsk", ArchiveFiles::Binary("movie.mkv", 2));

    // A box of a command that is half done, such as "Insert Blank Disk": the
    // command goes on with the engine once it is closed.
    QMessageBox box(QMessageBox::NoIcon, "Vesk", "Insert Blank Disk to Continue.", QMessageBox::Ok,
                    program.Frame()->GetSafeHwnd());
    std::string captionWhileOpen;
    // Starts at -1, so that a callback that never ran cannot pass for an empty list.
    int rowsWhileOpen = -1;
    // A timer of 0 fires once exec has started the box's own event loop, so the file arrives while
    // the box is really open.
    QTimer::singleShot(0, &box, [&] {
        program.app.OnShellOpen(path);
        // Gives an open that was merely posted the chance to happen too early. If it did, the
        // caption and rows taken next would show it.
        QCoreApplication::processEvents();
        captionWhileOpen = program.Caption();
        rowsWhileOpen = program.List().GetItemCount();
        // Ends exec below. The values are checked only after that, outside the callback.
        box.accept();
    });
    box.exec();

    EXPECT_EQ(captionWhileOpen, "Untitled - Vesk");
    EXPECT_EQ(rowsWhileOpen, 0);
    const QDeadlineTimer deadline(10000);
    // The waiting file is opened from the event loop some time after the box has closed, so the
    // loop has to be run until the rows appear.
    while (program.List().GetItemCount() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(program.Caption(), "later.vsk - Vesk");
    const std::vector<std::pair<std::string, std::string>> rows{
        {"movie.mkv", "Vesked File"}, {"later.001", ""}, {"later.002", ""}};
    EXPECT_EQ(program.Rows(), rows);
    EXPECT_TRUE(UnpackEnabled(program));
}

TEST_F(StartTest, CtrlSWritesNoFile) {
    const QByteArray bytes = ArchiveFiles::Binary("photos.jpg", 2);
    const std::string path = m_files.Write("photos.vsk", bytes);
    VeskProgram program({path});
    ASSERT_TRUE(program.started);
    const QDir dir = QFileInfo(QString::fromStdString(path)).dir();
    // The names in the folder show whether a new file was written next to the description; the
    // comparison of bytes further down covers the description itself.
    const QStringList before = dir.entryList(QDir::Files);
    // Shortcuts act in the active window, so the frame is made active before a key is sent.
    QApplication::setActiveWindow(program.Frame()->GetSafeHwnd());

    QTest::keyClick(program.Frame()->GetSafeHwnd(), Qt::Key_S, Qt::ControlModifier);
    program.Idle();

    EXPECT_EQ(dir.entryList(QDir::Files), before);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_TRUE(CTestSeam::Get().MessageBoxes().empty());

    // The keys do reach the window: Ctrl+F12 resets the settings and says so.
    CTestSeam::Get().AnswerMessageBox(IDOK);
    QTest::keyClick(program.Frame()->GetSafeHwnd(), Qt::Key_F12, Qt::ControlModifier);
    // Exactly one box, from Ctrl+F12: the check just above found none after Ctrl+S.
    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].text, "Your registry settings have been reset.");
}

} // namespace
