// The about box from the Help menu: its texts, and OK, Enter and Esc close it.
#include "VeskProgram.h"

#include "shell/AboutDlg.h"

#include "res/ResourceIds.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Each test gets its own program, started on a cleared profile. The pointer lets SetUp clear the
// profile before the program is constructed, and a failed ASSERT there keeps the test body from
// running.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        m_program = std::make_unique<VeskProgram>();
        ASSERT_TRUE(m_program->started);
    }
    std::unique_ptr<VeskProgram> m_program;
};

// Collects the labels' texts and leaves out labels that have none.
QStringList Texts(const QDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

TEST_F(AboutTest, ShowsTheVersionNoticeAndAddresses) {
    QStringList texts;
    QString caption;
    // The handler is set before the menu item is triggered, because the dialog is shown during
    // that call. It copies the texts out, so the checks do not need the dialog afterwards.
    CTestSeam::Get().ExpectDialog<CAboutDlg>([&](CAboutDlg& dlg) {
        caption = dlg.GetDialogWidget()->windowTitle();
        texts = Texts(*dlg.GetDialogWidget());
        return IDOK;
    });
    m_program->MenuItem(ID_APP_ABOUT)->trigger();

    EXPECT_EQ(CTestSeam::Get().DialogsShown(), 1);
    EXPECT_EQ(caption, "About Vesk");
    EXPECT_TRUE(texts.contains("Vesk Version 1.23")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Copyright (C) 2026 Orvane Software"));
    EXPECT_TRUE(texts.contains(
        "Orvane Software Website:\nhttp://www.orvane.example/\nvesk@orvane.example"));
}

TEST_F(AboutTest, OkEnterAndEscCloseIt) {
    const struct {
        const char* what;
        std::function<void(QDialog&)> close;
    } cases[] = {
        {"OK",
         [](QDialog& d) {
             // The button is found by its caption, so the click goes through the real widget.
             for (QPushButton* button : d.findChildren<QPushButton*>()) {
                 if (button->text() == "OK") {
                     QTest::mouseClick(button, Qt::LeftButton);
                 }
             }
         }},
        {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"Esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays false when the dialog never appears, so that case fails too.
        bool closed = false;
        CTestSeam::Get().ExpectDialog<CAboutDlg>([&](CAboutDlg& dlg) {
            QDialog* widget = dlg.GetDialogWidget();
            c.close(*widget);
            closed = !widget->isVisible();
            // Pressing the key or button ends the dialog; IDCANCEL here would
            // only press Cancel on a dialog that is still open.
            return closed ? IDOK : IDCANCEL;
        });
        // Calls the command directly; the way through the menu is covered by the test above.
        m_program->app.OnAppAbout();
        EXPECT_TRUE(closed);
    }
}

} // namespace
