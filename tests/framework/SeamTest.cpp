/*
 * Checks the test seam that stands in for modal message boxes and file dialogs, and through it the
 * file dialog's own rules on extensions, prompts and start folders. A test queues answers on the
 * shared CTestSeam, runs AfxMessageBox or DoModal, and then reads the calls the seam recorded.
 * Answers are used in the order they were queued, so they must be in place before the modal call.
 * Some answers carry a callback that inspects the live dialog while DoModal is running. The
 * old-style folder picker is tested the same way, through ExpectDialog.
 */
#include "framework/AfxMessageBox.h"
#include "framework/DialogTestDriver.h"
#include "framework/FileDialog.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"
#include "framework/Wnd.h"
#include "res/DialogTemplates.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::PathOf;
using testing_support::Utf8Of;

// Catches what the seam reports instead of failing the test.
class ReportCatcher {
public:
    // Installs a reporter that holds this object's address, so the catcher must stay in place
    // while reports can arrive.
    ReportCatcher() {
        CTestSeam::Get().SetFailureReporter(
            [this](const std::string& what) { reports.push_back(what); });
    }
    ~ReportCatcher() {
        // Replaces the reporter that points at this object before it goes away. From here on an
        // unexpected modal fails the running test again.
        CTestSeam::Get().SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    }
    std::vector<std::string> reports;
};

TEST(MessageBoxSeam, RecordsEachBoxAndReturnsTheScriptedButton) {
    AfxSetAppTitle("Vesk");
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerMessageBox(IDCANCEL);
    seam.AnswerMessageBox(IDOK);
    EXPECT_EQ(AfxMessageBox("Insert the next disk", MB_OKCANCEL | MB_ICONSTOP), IDCANCEL);
#ifndef _WIN32
    // Declared before the CWnd that wraps it, so the widget is destroyed after the wrapper.
    QWidget owner;
    CWnd view(&owner);
#else
    CWnd view;
#endif
    EXPECT_EQ(view.MessageBox("Archive created", "Vesk Archive", MB_OK | MB_ICONINFORMATION), IDOK);

    ASSERT_EQ(seam.MessageBoxes().size(), 2u);
    EXPECT_EQ(seam.MessageBoxes()[0].text, "Insert the next disk");
    EXPECT_EQ(seam.MessageBoxes()[0].caption, "Vesk");
    EXPECT_EQ(seam.MessageBoxes()[0].style, MB_OKCANCEL | MB_ICONSTOP);
    EXPECT_EQ(seam.MessageBoxes()[1].caption, "Vesk Archive");
    EXPECT_EQ(seam.MessageBoxes()[1].style, MB_OK | MB_ICONINFORMATION);
    // Both answers were used up. A leftover one would mean that an expected box did not open.
    EXPECT_FALSE(seam.HasUnansweredScripts());
}

TEST(MessageBoxSeam, AnUnexpectedModalIsReportedAndCancelledAtOnce) {
    ReportCatcher catcher;
    EXPECT_EQ(AfxMessageBox("surprise"), IDCANCEL);
    CFileDialog dialog(TRUE);
    // A different kind of modal gets the same treatment: one report for each, and IDCANCEL even
    // though nothing was scripted.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(catcher.reports.size(), 2u);
    EXPECT_NE(catcher.reports[0].find("surprise"), std::string::npos);
}

class FileDialogSeam : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir / name; }
    testing_support::TempDir dir;
};

TEST_F(FileDialogSeam, RecordsTheCallAndAppendsTheDefaultExtension) {
    CTestSeam& seam = CTestSeam::Get();
    // The answer is a bare name, as a user would type it. The dialog completes it with the initial
    // folder and the default extension, so "photos" becomes "photos.vsk" inside dir.
    seam.AnswerFileDialog(IDOK, "photos");
    CFileDialog dialog(FALSE, "vsk", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Vesk Archives (*.vsk)|*.vsk|All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "Create Vesk Archive";
    dialog.m_ofn.lpstrInitialDir = dir.Path();
    ASSERT_EQ(dialog.DoModal(), IDOK);

    EXPECT_EQ(dialog.GetPathName(), Path("photos.vsk"));
    EXPECT_EQ(dialog.GetFileName(), "photos.vsk");
    EXPECT_EQ(dialog.GetFileTitle(), "photos");
    EXPECT_EQ(dialog.GetFileExt(), "vsk");
    ASSERT_EQ(seam.FileDialogs().size(), 1u);
    const CTestSeam::FileDialogCall& call = seam.FileDialogs().front();
    EXPECT_FALSE(call.bOpen);
    EXPECT_EQ(call.title, "Create Vesk Archive");
    // OFN_EXPLORER was not passed in. CFileDialog adds it, and the old-style tests below have to
    // clear it.
    EXPECT_EQ(call.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER);
    EXPECT_EQ(call.defaultExt, "vsk");
    // The filter string is a run of label and pattern pairs divided by bars and ended by two; the
    // seam records it already split up.
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"Vesk Archives (*.vsk)", "*.vsk"}, {"All Files (*.*)", "*.*"}};
    EXPECT_EQ(call.filters, filters);
}

TEST_F(FileDialogSeam, TheUserReadsEachFilterAsLabelledAndAllFilesMatchesNamesWithoutADot) {
#ifdef _WIN32
    GTEST_SKIP() << "the seam answers the system's file dialog without showing it: there is "
                    "no live dialog to read; its filters are recorded as given";
#else
    CTestSeam& seam = CTestSeam::Get();
    QStringList labels;
    QStringList patterns;
    // The callback runs while the dialog is open and copies what is needed, because the live
    // dialog can't be read once DoModal has returned.
    seam.AnswerFileDialog({IDCANCEL, {}, [&](QFileDialog& live) {
                               auto* types = live.findChild<QComboBox*>("fileTypeCombo");
                               // If the combo box is not found, the list stays empty and the label
                               // check fails, instead of a null pointer being used.
                               for (int i = 0; types != nullptr && i < types->count(); ++i) {
                                   labels << types->itemText(i);
                               }
                               patterns = live.nameFilters();
                               return static_cast<int>(IDCANCEL);
                           }});
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST,
                       "All Files (*.*)|*.*|Zip Files (*.zip)|*.zip||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(labels, QStringList({"All Files (*.*)", "Zip Files (*.zip)"}));
    ASSERT_EQ(patterns.size(), 2);
    // Qt takes "*.*" literally and would ask for a dot in the name. The pattern is therefore
    // turned into "*", while the label keeps the text the caller gave.
    EXPECT_TRUE(patterns[0].endsWith("(*)")) << patterns[0].toStdString();
#endif
}

TEST_F(FileDialogSeam, NameWithExtensionKeepsItAndCancelLeavesTheBuffer) {
    CTestSeam& seam = CTestSeam::Get();
    seam.AnswerFileDialog(IDOK, Path("photos.jpg"));
    seam.AnswerFileDialog(IDCANCEL);
    CFileDialog dialog(TRUE, "vsk", "start.vsk", OFN_HIDEREADONLY, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The default extension "vsk" is not added, since the chosen name already has one: photos.jpg
    // does not become photos.jpg.vsk.
    EXPECT_EQ(dialog.GetPathName(), Path("photos.jpg"));
    CFileDialog second(TRUE, nullptr, "start.vsk");
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // After a cancel the path still holds the name passed to the constructor.
    EXPECT_EQ(second.GetPathName(), "start.vsk");
    EXPECT_EQ(seam.FileDialogs().back().initialName, "start.vsk");
}

TEST_F(FileDialogSeam, FileMustExistAndOverwritePromptAsk) {
    CTestSeam& seam = CTestSeam::Get();
    testing_support::WriteBytes(Path("old.vsk"), "");

    // Save over an existing file: the replace question, answered No, cancels.
    seam.AnswerFileDialog(IDOK, Path("old.vsk"));
    // The replace question is asked inside DoModal, so its answer has to be queued beforehand,
    // next to the dialog's own.
    seam.AnswerMessageBox(IDNO);
    CFileDialog save(FALSE, "vsk", nullptr, OFN_OVERWRITEPROMPT);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    ASSERT_EQ(seam.MessageBoxes().size(), 1u);
    EXPECT_NE(seam.MessageBoxes()[0].text.find("already exists"), std::string::npos);

    // Open of a missing file with OFN_FILEMUSTEXIST: refused.
    seam.AnswerFileDialog(IDOK, Path("missing.vsk"));
    seam.AnswerMessageBox(IDOK);
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(seam.MessageBoxes().size(), 2u);
    // Refusing the name must not create the file either.
    EXPECT_FALSE(std::filesystem::exists(PathOf(Path("missing.vsk"))));
}

// The old-style picker: a hidden file name inside the directory the user opened.
class BufferPicker : public CFileDialog {
public:
    BufferPicker() : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY) {}
    BOOL OnInitDialog() override {
        // The base class goes first, so that the controls exist before they are fetched and
        // hidden.
        CFileDialog::OnInitDialog();
        for (int id : {1120, 1136, 1152, 1089, 1090}) {
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        }
        // The text of this hidden control becomes the file name: with OK pressed in the folder
        // dir, the result is dir/Buffer.
        GetDlgItem(1152)->SetWindowText("Buffer");
        return TRUE;
    }
};

TEST_F(FileDialogSeam, OldStyleDialogCarriesTheOldControlIds) {
    RegisterVeskDialogTemplates();
    // The callback plays the user: it opens a folder, looks at the controls and presses OK through
    // its return value.
    CTestSeam::Get().ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& live) {
        live.OpenDirectory(dir.Path());
        EXPECT_EQ(dialog_test::Text(live, 1152), "Buffer");
        EXPECT_FALSE(dialog_test::Shown(live, 1152));
        return static_cast<int>(IDOK);
    });
    BufferPicker picker;
    // Without the explorer flag and with a template named, DoModal brings up the old-style dialog
    // in place of the usual one.
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.Flags |= OFN_ENABLETEMPLATE;
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(1536);
    ASSERT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(picker.m_ofn.lpstrFile, Path("Buffer"));
    EXPECT_EQ(CTestSeam::Get().FileDialogs().back().templateName, "1536");
}

// Where each dialog opened, as the seam saw it.
std::vector<std::string> StartDirs() {
    std::vector<std::string> dirs;
    for (const CTestSeam::FileDialogCall& call : CTestSeam::Get().FileDialogs()) {
        dirs.push_back(call.startDir);
    }
    return dirs;
}

TEST_F(FileDialogSeam, TheNextDialogOpensWhereTheLastChoiceWasMade) {
    std::filesystem::create_directories(PathOf(Path("disk/sub")));
    testing_support::WriteBytes(Path("disk/photos.vsk"), "");
    // Taken before any dialog runs. It serves as the expected start folder and, at the end, as
    // proof that no dialog moved the process elsewhere.
    const std::string current = Utf8Of(std::filesystem::current_path());
    const std::string disk = Path("disk");
    CTestSeam& seam = CTestSeam::Get();

    // Nothing chosen yet: the current folder. A cancelled dialog chooses nothing.
    seam.AnswerFileDialog(IDCANCEL);
    EXPECT_EQ(CFileDialog(TRUE).DoModal(), IDCANCEL);
    // The user opens the archive on the disk.
    seam.AnswerFileDialog(IDOK, Path("disk/photos.vsk"));
    CFileDialog open(TRUE, "vsk", nullptr, OFN_FILEMUSTEXIST);
    ASSERT_EQ(open.DoModal(), IDOK);
    // The save dialog that follows shows the disk and takes a bare name there.
#ifndef _WIN32
    QString shown;
    seam.AnswerFileDialog({IDOK, "joined.bin", [&](QFileDialog& live) {
                               shown = live.directory().absolutePath();
                               return static_cast<int>(IDOK);
                           }});
#else
    // The system's dialog is not shown under the seam: where it opened is
    // what the seam recorded (below).
    seam.AnswerFileDialog(IDOK, "joined.bin");
#endif
    CFileDialog save(FALSE, nullptr, "photos", OFN_OVERWRITEPROMPT);
    ASSERT_EQ(save.DoModal(), IDOK);
#ifndef _WIN32
    EXPECT_EQ(shown.toStdString(), disk);
#endif
    // The bare name is joined to the folder the dialog opened in, not to the process's current
    // one. With no default extension given, it stays as typed.
    EXPECT_EQ(save.GetPathName(), Path("disk/joined.bin"));
    // A proposed folder that exists comes first; a missing one is passed over.
    seam.AnswerFileDialog(IDCANCEL);
    seam.AnswerFileDialog(IDCANCEL);
    CFileDialog proposed(TRUE);
    proposed.ProposeStartFolder(Path("disk/sub"));
    proposed.DoModal();
    CFileDialog missing(TRUE);
    missing.ProposeStartFolder(Path("pulled-out"));
    missing.DoModal();

    // One entry for each of the five dialogs. The cancelled first one leaves the second at the
    // current folder; the archive opened there moves the third to disk. The fourth takes its
    // proposed folder but is cancelled, so the fifth, whose proposal does not exist, falls back to
    // disk and not to disk/sub.
    EXPECT_EQ(StartDirs(),
              (std::vector<std::string>{current, current, disk, Path("disk/sub"), disk}));
    // The program's own folder never changed.
    EXPECT_EQ(Utf8Of(std::filesystem::current_path()), current);
}

TEST_F(FileDialogSeam, AFolderChosenInThePickerCarriesToTheNextDialogAndPicker) {
    RegisterVeskDialogTemplates();
    std::filesystem::create_directories(PathOf(Path("floppy/photos")));
    const auto makePicker = [](BufferPicker& picker) {
        picker.m_ofn.Flags &= ~OFN_EXPLORER;
        picker.m_ofn.Flags |= OFN_ENABLETEMPLATE;
        picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(1536);
    };
    CTestSeam& seam = CTestSeam::Get();
    seam.ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& live) {
        live.OpenDirectory(Path("floppy/photos"));
        return static_cast<int>(IDOK);
    });
    BufferPicker first;
    makePicker(first);
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.m_ofn.lpstrFile, Path("floppy/photos/Buffer"));

    std::string openedIn;
    seam.ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& live) {
        // Copied out while the picker is live, and compared once DoModal has returned.
        openedIn = live.GetCurrentDirectory();
        return static_cast<int>(IDCANCEL);
    });
    BufferPicker second;
    makePicker(second);
    second.DoModal();
    EXPECT_EQ(openedIn, Path("floppy/photos"));

    seam.AnswerFileDialog(IDCANCEL);
    CFileDialog(TRUE).DoModal();
    // The second picker was cancelled, so the folder remembered is still the one chosen in the
    // first. The ordinary dialog and the picker share that memory.
    EXPECT_EQ(seam.FileDialogs().back().startDir, Path("floppy/photos"));

    // The picker opens at a proposed folder (the next-disk field's) when it exists.
    seam.ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& live) {
        openedIn = live.GetCurrentDirectory();
        return static_cast<int>(IDCANCEL);
    });
    BufferPicker third;
    makePicker(third);
    third.ProposeStartFolder(Path("floppy"));
    third.DoModal();
    EXPECT_EQ(openedIn, Path("floppy"));
}

#ifndef _WIN32
// The left edge of what each row of the list shows, against its base colour.
std::vector<int> LeftEdges(QListWidget& list) {
    // The picture is taken once for the whole list; rows outside the visible area would not be in
    // it, so the caller enlarges the list first.
    const QImage shown = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb base = list.palette().color(QPalette::Base).rgb();
    std::vector<int> edges;
    for (int row = 0; row < list.count(); ++row) {
        const QRect r = list.visualItemRect(list.item(row));
        // Scans column by column from the left and stops at the first pixel that differs from the
        // base colour. A row with nothing drawn keeps -1.
        int edge = -1;
        for (int x = r.left(); x <= r.right() && edge < 0; ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (shown.pixel(x, y) != base) {
                    edge = x;
                    break;
                }
            }
        }
        edges.push_back(edge);
    }
    return edges;
}
#endif

TEST_F(FileDialogSeam, ThePickerIndentsEachOpenFolderAndDrawsOpenAndClosedFolders) {
    RegisterVeskDialogTemplates();
    std::filesystem::create_directories(PathOf(Path("disk/alpha")));
    std::filesystem::create_directories(PathOf(Path("disk/Beta")));
    CTestSeam::Get().ExpectDialog<COldStyleFileDialog>([&](COldStyleFileDialog& live) {
        live.OpenDirectory(Path("disk"));
#ifdef _WIN32
        // The Windows half shows each level further in by two blanks, with
        // no pictures: the root down to disk, then alpha and Beta one further.
        const std::vector<std::string> rows = dialog_test::Items(live, 1121);
        EXPECT_GE(rows.size(), 3u);
        const std::size_t components = rows.size() - 2;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            // The open path goes one level deeper per row, and the two subfolders share the next
            // level. With three folders on the path, the rows start after 0, 2 and 4 blanks, then
            // 6 and 6.
            const std::size_t level = row < components ? row : components;
            EXPECT_EQ(rows[row].find_first_not_of(' '), 2 * level) << rows[row];
        }
#else
        auto* list = qobject_cast<QListWidget*>(live.GetDlgItem(1121)->GetSafeHwnd());
        // Allows 40 pixels per row so that all of them are on screen when LeftEdges grabs the
        // viewport.
        list->resize(600, 40 * list->count());
        // A selection, a current row or a focus frame would be drawn in another colour from the
        // row's left edge and be taken for its contents.
        list->clearSelection();
        list->setCurrentItem(nullptr);
        list->clearFocus();
        const int components = list->count() - 2; // "/" down to disk, then alpha and Beta
        const std::vector<int> edges = LeftEdges(*list);
        // The indent is measured from the first two rows, not fixed, so the check does not depend
        // on the style. With edges at 4 and 14 the step is 10, and the third row must start at 24.
        const int step = edges[1] - edges[0];
        EXPECT_GT(step, 0);
        for (int row = 0; row < components; ++row) {
            EXPECT_EQ(edges[static_cast<std::size_t>(row)], edges[0] + row * step) << row;
        }
        for (int row = components; row < list->count(); ++row) {
            EXPECT_EQ(edges[static_cast<std::size_t>(row)], edges[0] + components * step) << row;
        }
        // Open folders down to the open one, closed ones below it.
        const QImage open =
            list->style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16).toImage();
        const QImage closed = list->style()->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage();
        // If the style used one picture for both, the comparison below would pass whatever the
        // picker drew.
        EXPECT_NE(open, closed);
        for (int row = 0; row < list->count(); ++row) {
            const QImage icon = list->item(row)->icon().pixmap(16).toImage();
            EXPECT_EQ(icon, row < components ? open : closed) << row;
        }
#endif
        return static_cast<int>(IDCANCEL);
    });
    BufferPicker picker;
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.Flags |= OFN_ENABLETEMPLATE;
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(1536);
    // The checks above run inside this call, when the seam hands the live picker to the callback.
    picker.DoModal();
}

} // namespace
