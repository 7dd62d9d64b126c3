/*
 * Runs template-built dialogs modally with a scripted user and checks layout, focus, keys, clicks
 * and failure handling on the Qt and the Windows half. Most tests construct a dialog and pass a
 * callback to RunDialog, which arms the seam with it before DoModal. The seam calls it with the
 * live dialog, and the callback drives the controls through the test driver and checks them on the
 * spot. Its return value ends a dialog that is still open, while a close caused by the script
 * itself decides the result. Templates, icons and the seam are reached through global registries,
 * so what one test registers outlasts it.
 */
#include "framework/Dialog.h"
#include "framework/Button.h"
#include "framework/DialogTestDriver.h"
#include "framework/ResourceTable.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// Opens a dialog and lets the user act on it; returns what DoModal returned.
int RunDialog(CDialog& dialog, const std::function<int(CDialog&)>& user) {
    RegisterVeskDialogTemplates();
    // Has to come before DoModal: a modal dialog that nobody expects is reported as a failure and
    // cancelled. The cast relies on the window being the CDialog opened on the next line.
    CTestSeam::Get().ExpectDialog([&](CWnd& wnd) { return user(static_cast<CDialog&>(wnd)); });
    return dialog.DoModal();
}

// Turns dialog units into pixels: base is the font's average width with divisor 4 across, or its
// height with divisor 8 down. Halves round away from zero, so 7 units at a width of 6 give 42 / 4
// = 10.5 and thus 11 pixels. Only the Qt branch below calls it, hence the attribute.
[[maybe_unused]] int Units(int du, int base, int divisor) {
    return static_cast<int>(std::lround(static_cast<double>(du) * base / divisor));
}

TEST(Dialog, ControlsLieWhereTheirDialogUnitsSayForTheFontInUse) {
#ifdef _WIN32
    GTEST_SKIP() << "the Qt half's own font and its check boxes grown to their indicator; "
                    "the Windows half's rectangles are the system's dialog units "
                    "(DialogLayout.EveryControlLiesAtItsTemplateRectangle)";
#else
    for (int id : {IDD_ABOUTBOX, IDD_ARCHIVE_PARAMS, IDD_NEXT_DISK, IDD_SETTINGS, IDD_FOLDER}) {
        SCOPED_TRACE("template " + std::to_string(id));
        CDialog dialog(static_cast<UINT>(id));
        RunDialog(dialog, [&](CDialog& dlg) {
            QDialog& window = *dlg.GetDialogWidget();
            // The old Windows faces are not here: the default face at 8 points.
            EXPECT_EQ(window.font().family(), QApplication::font().family());
            EXPECT_EQ(window.font().pointSize(), 8);
            const QFontMetrics metrics(window.font());
            // The average is rounded, not cut off: 340 pixels over 52 letters is 6.54 and counts
            // as 7, where an integer division would give 6.
            const int avgWidth = static_cast<int>(std::lround(
                metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                52.0));
            const int height = metrics.height();
            EXPECT_GT(avgWidth, 2);
            const DialogTemplate& t = *dlg.GetTemplate();
            EXPECT_EQ(window.width(), Units(t.cx, avgWidth, 4));
            EXPECT_EQ(window.height(), Units(t.cy, height, 8));

            // Only direct children are taken, so widgets nested inside a control, such as the
            // parts of a combo box, don't shift the pairing with the template's items. The loop
            // below indexes both lists with i, so unequal counts end the script first.
            const auto controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            if (controls.size() != static_cast<qsizetype>(t.items.size())) {
                ADD_FAILURE() << "controls " << controls.size();
                return IDCANCEL;
            }
            for (std::size_t i = 0; i < t.items.size(); ++i) {
                const DialogItem& item = t.items[i];
                const QWidget* control = controls[static_cast<qsizetype>(i)];
                const QRect r = control->geometry();
                SCOPED_TRACE("control " + std::to_string(i) + " \"" + item.text + "\"");
                EXPECT_EQ(r.x(), Units(item.x, avgWidth, 4));
                if (item.kind == DialogItemKind::AutoCheckBox ||
                    item.kind == DialogItemKind::AutoRadioButton) {
                    // Never shorter than its indicator or its text: it grows about its middle.
                    const bool radio = item.kind == DialogItemKind::AutoRadioButton;
                    const int indicator = control->style()->pixelMetric(
                        radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                        nullptr, control);
                    // With a line height of 13, an item of 10 units comes to 16.25, so 16 pixels.
                    // An indicator of 21 raises that to 21, and the top moves up by 5 / 2 = 2,
                    // which leaves the odd pixel below.
                    const int units = Units(item.cy, height, 8);
                    const int expected = std::max({units, indicator, height});
                    EXPECT_EQ(r.height(), expected);
                    EXPECT_EQ(r.y(), Units(item.y, height, 8) - (expected - units) / 2);
                    EXPECT_EQ(r.width(), Units(item.cx, avgWidth, 4));
                    continue;
                }
                EXPECT_EQ(r.y(), Units(item.y, height, 8));
                const auto* label =
                    qobject_cast<const QLabel*>(controls[static_cast<qsizetype>(i)]);
                // Less than two line heights counts as one line: at a height of 13, a text of 25
                // pixels is checked here, while one of 26 is held to its exact width below.
                if (item.kind == DialogItemKind::StaticText && r.height() < 2 * height) {
                    // A one-line text shows all of itself, on one line, even when
                    // this face runs wider than the units allow.
                    if (label == nullptr) {
                        ADD_FAILURE() << "not a label";
                        continue;
                    }
                    EXPECT_FALSE(label->wordWrap());
                    EXPECT_GE(r.width(), label->fontMetrics().horizontalAdvance(label->text()));
                    EXPECT_GE(r.width(), Units(item.cx, avgWidth, 4));
                } else {
                    EXPECT_EQ(r.width(), Units(item.cx, avgWidth, 4));
                }
                if (item.kind == DialogItemKind::DropDownList) {
                    // The template's height includes the dropped list; the field is shorter.
                    EXPECT_LT(r.height(), Units(item.cy, height, 8));
                } else {
                    EXPECT_EQ(r.height(), Units(item.cy, height, 8));
                }
            }
            return IDCANCEL;
        });
    }
#endif
}

// Each way of closing gets a fresh dialog. The script returns IDCANCEL in the end, so an IDOK
// result can only come from the click or the Enter key having closed the dialog first.
TEST(Dialog, TheAboutBoxShowsItsTextsAndClosesWithOkEnterOrEsc) {
    struct Way {
        std::function<void(CDialog&)> act;
        int expected;
    };
    const Way ways[] = {
        {[](CDialog& dlg) { Click(dlg, IDOK); }, IDOK},
        {[](CDialog& dlg) { Key(dlg, IDOK, Keys::Return); }, IDOK},
        {[](CDialog& dlg) { Key(dlg, IDOK, Keys::Escape); }, IDCANCEL},
    };
    for (const Way& way : ways) {
        CDialog about(IDD_ABOUTBOX);
        const int result = RunDialog(about, [&](CDialog& dlg) {
            EXPECT_EQ(dlg.GetWindowText(), "About Vesk");
            const std::vector<std::string> texts = StaticTexts(dlg);
            const std::vector<std::string> expected = {
                "", "Vesk Version 1.23", "Copyright (C) 2026 Orvane Software", "",
                "Orvane Software Website:\nhttp://www.orvane.example/\nvesk@orvane.example"};
            EXPECT_EQ(texts, expected);
            EXPECT_EQ(Text(dlg, IDOK), "OK");
            way.act(dlg);
            return IDCANCEL;
        });
        EXPECT_EQ(result, way.expected);
    }
}

TEST(Dialog, ChoosingARadioButtonClearsOnlyTheOthersOfItsGroup) {
    CDialog dialog(IDD_ARCHIVE_PARAMS);
    RunDialog(dialog, [](CDialog& dlg) {
        auto checked = [&](int id) { return Checked(dlg, id); };
        // Floppy and predefined are chosen first so that the click on zip has one button to clear
        // in its own group and one to leave alone in the other.
        Click(dlg, IDC_DISK_FLOPPY);
        Click(dlg, IDC_CLUSTER_PREDEFINED);
        Click(dlg, IDC_DISK_ZIP);
        EXPECT_FALSE(checked(IDC_DISK_FLOPPY));
        EXPECT_TRUE(checked(IDC_DISK_ZIP));
        EXPECT_FALSE(checked(IDC_DISK_USER));
        EXPECT_TRUE(checked(IDC_CLUSTER_PREDEFINED)); // the other group is untouched
        Click(dlg, IDC_CLUSTER_USER);
        EXPECT_FALSE(checked(IDC_CLUSTER_PREDEFINED));
        EXPECT_TRUE(checked(IDC_CLUSTER_USER));
        EXPECT_TRUE(checked(IDC_DISK_ZIP));
        Click(dlg, IDC_DISK_ZIP); // a chosen button stays chosen
        EXPECT_TRUE(checked(IDC_DISK_ZIP));
        // BM_SETCHECK sets one button and no other, both ways.
        dlg.GetDlgItem(IDC_DISK_USER)->SendMessage(BM_SETCHECK, BST_CHECKED);
        // Zip and user are checked at the same time now, a state that clicks don't produce: the
        // exclusion belongs to the click, not to the message.
        EXPECT_TRUE(checked(IDC_DISK_ZIP));
        dlg.GetDlgItem(IDC_DISK_ZIP)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
        EXPECT_FALSE(checked(IDC_DISK_ZIP));
        EXPECT_TRUE(checked(IDC_DISK_USER));
        return IDCANCEL;
    });
}

// A dialog whose click handlers read the button state, as a dialog class does.
class CClickDlg : public CDialog {
public:
    CClickDlg() : CDialog(IDD_ARCHIVE_PARAMS) {
        OnCommand(IDC_INCLUDE_DESCRIPTION, this, &CClickDlg::OnInclude);
        OnCommand(IDC_DISK_ZIP, [this] { m_clicks.push_back(IDC_DISK_ZIP); });
        OnCommand(IDCANCEL, [this] { m_clicks.push_back(IDCANCEL); }); // replaces Cancel
    }
    void OnInclude() {
        // BM_GETSTATE reports more than the check mark, for example focus, so the mask is needed:
        // 9 means checked with focus and still has to yield 1.
        const auto state = GetDlgItem(IDC_INCLUDE_DESCRIPTION)->SendMessage(BM_GETSTATE);
        m_bInclude = (state & BST_CHECKED) ? 1 : 0;
        m_clicks.push_back(IDC_INCLUDE_DESCRIPTION);
    }
    // Starts at -1, which OnInclude never stores, so a handler that didn't run can't pass for an
    // unchecked box.
    int m_bInclude = -1;
    std::vector<int> m_clicks;
};

TEST(Dialog, ClicksReachTheHandlersBoundToTheControlIds) {
    CClickDlg dialog;
    const int result = RunDialog(dialog, [&](CDialog& dlg) {
        Click(dlg, IDC_INCLUDE_DESCRIPTION);
        EXPECT_EQ(dialog.m_bInclude, 1); // the handler saw the state after the click
        Click(dlg, IDC_INCLUDE_DESCRIPTION);
        EXPECT_EQ(dialog.m_bInclude, 0);
        Click(dlg, IDC_DISK_ZIP);
        Click(dlg, IDC_DISK_FLOPPY); // no handler: nothing happens
        Click(dlg, IDCANCEL);        // handled, so the dialog stays open
#ifndef _WIN32
        // The Windows half never shows the seam's dialog; that it stayed open
        // shows in the result OK gives.
        EXPECT_TRUE(dlg.GetDialogWidget()->isVisible());
#endif
        Click(dlg, IDOK);
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDOK);
    // Five clicks went to controls other than OK and four are logged: the one on floppy has no
    // handler.
    const std::vector<int> expected = {IDC_INCLUDE_DESCRIPTION, IDC_INCLUDE_DESCRIPTION,
                                       IDC_DISK_ZIP, IDCANCEL};
    EXPECT_EQ(dialog.m_clicks, expected);
}

TEST(Dialog, FocusStartsOnTheFirstTabStop) {
    struct Case {
        int templateId;
        int firstTabStop;
    };
    for (const Case c :
         {Case{IDD_ARCHIVE_PARAMS, IDC_DISK_FLOPPY}, Case{IDD_NEXT_DISK, IDC_NEXT_PATH},
          Case{IDD_SETTINGS, IDOK}, Case{IDD_ABOUTBOX, IDOK}}) {
        CDialog dialog(static_cast<UINT>(c.templateId));
        RunDialog(dialog, [&](CDialog& dlg) {
            EXPECT_TRUE(HasFocus(dlg, c.firstTabStop)) << c.templateId;
            return IDCANCEL;
        });
    }
}

TEST(Dialog, AReadOnlyFieldTakesNoTypingAndNoTab) {
    CDialog dialog(IDD_NEXT_DISK);
    RunDialog(dialog, [](CDialog& dlg) {
        // The program can still set the text; only typing is refused. The field is filled first so
        // that an accepted x would change the result.
        dlg.GetDlgItem(IDC_NEXT_PIECE_NAME)->SetWindowText("PHOTOS.002");
        Type(dlg, IDC_NEXT_PIECE_NAME, "x");
        EXPECT_EQ(Text(dlg, IDC_NEXT_PIECE_NAME), "PHOTOS.002");
        EXPECT_FALSE(Framed(dlg, IDC_NEXT_PIECE_NAME));
        EXPECT_FALSE(TabStop(dlg, IDC_NEXT_PIECE_NAME));
        EXPECT_TRUE(TabStop(dlg, IDC_NEXT_PATH));
        return IDCANCEL;
    });
}

TEST(Dialog, HiddenDisabledAndIconControls) {
    // An XPM image: 2 by 2 pixels, one colour, one character per pixel, with x standing for red.
    // It is static so that the pointers stay valid after the test, as the resource table lives on.
    static const char* const kIcon[] = {"2 2 1 1", "x c #FF0000", "xx", "xx"};
    CResourceTable::Get().AddIcon(9001, IconResource{{kIcon}});
    DialogTemplate t;
    t.id = 9001;
    t.caption = "Styles";
    t.fontName = "Helv";
    t.cx = 100;
    t.cy = 50;
    // The last value names the icon resource: 9001 was added above, 9002 wasn't, so the second
    // item exercises the lookup that finds nothing.
    DialogItem icon{DialogItemKind::Icon, 10, "", 2, 2, 20, 20, ItemStyle::None, {}, 9001};
    DialogItem missing{DialogItemKind::Icon, 11, "", 30, 2, 20, 20, ItemStyle::None, {}, 9002};
    DialogItem hidden{DialogItemKind::Edit, 12, "", 2, 30, 40, 12, ItemStyle::Hidden, {}, 0};
    DialogItem disabled{DialogItemKind::PushButton, 13, "Go", 50, 30, 40, 14,
                        ItemStyle::Disabled,        {}, 0};
    t.items = {icon, missing, hidden, disabled};
    RegisterDialogTemplate(t);

    CDialog dialog(9001);
    RunDialog(dialog, [](CDialog& dlg) {
        EXPECT_TRUE(HasPicture(dlg, 10));
#ifndef _WIN32
        // The Windows half hands the picture to the system's icon control.
        EXPECT_EQ(Control<QLabel>(dlg, 10).pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
#endif
        EXPECT_FALSE(HasPicture(dlg, 11)); // no such icon: nothing shown
        EXPECT_FALSE(Shown(dlg, 12));
        EXPECT_FALSE(Enabled(dlg, 13));
        EXPECT_TRUE(Shown(dlg, 13));
        return IDCANCEL;
    });
}

// Opens two dialogs without arming the seam: one with a known template, one whose id has no
// template. Both have to return IDCANCEL instead of waiting for a user, and each has to report one
// failure.
TEST(Dialog, AModalNobodyExpectedFailsAtOnceAndCancels) {
    RegisterVeskDialogTemplates();
    CTestSeam& seam = CTestSeam::Get();
    std::vector<std::string> failures;
    // The reporter holds a reference to the local vector, so it has to be replaced before the test
    // returns. An ASSERT, which returns early, therefore can't stand between here and the call
    // that sets the next reporter.
    seam.SetFailureReporter([&](const std::string& what) { failures.push_back(what); });
    CDialog dialog(IDD_SETTINGS);
    const int result = dialog.DoModal();
    CDialog unknown(4242);
    const int unknownResult = unknown.DoModal();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(unknownResult, IDCANCEL);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("\"Settings\""), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("4242"), std::string::npos) << failures[1];
    EXPECT_FALSE(dialog.IsWindow()); // nothing is left on the screen
}

// A dialog that records the clicks its radio buttons get, as the parameters
// dialog's handlers do when they move the cluster list.
class CRadioDlg : public CDialog {
public:
    CRadioDlg() : CDialog(IDD_ARCHIVE_PARAMS) {
        for (int id : {IDC_DISK_FLOPPY, IDC_DISK_ZIP, IDC_DISK_USER, IDC_CLUSTER_PREDEFINED,
                       IDC_CLUSTER_USER}) {
            // id is captured by copy, since a reference to the loop variable would dangle by the
            // time a click arrives.
            OnCommand(static_cast<UINT>(id), [this, id] { m_clicks.push_back(id); });
        }
    }
    std::vector<int> m_clicks;
};

TEST(Dialog, AnArrowKeyInARadioGroupChoosesTheButtonItMovesTo) {
    struct Press {
        Keys key;
        int chosen; // focused, checked and clicked
    };
#ifndef _WIN32
    const Press presses[] = {
        {Keys::Down, IDC_DISK_ZIP},    {Keys::Down, IDC_DISK_USER},
        {Keys::Down, IDC_DISK_FLOPPY}, // round from the last to the first
        {Keys::Up, IDC_DISK_USER},     {Keys::Up, IDC_DISK_ZIP},
        {Keys::Left, IDC_DISK_FLOPPY}, {Keys::Right, IDC_DISK_ZIP},
    };
#else
    // The system's dialog manager moves through every control of the
    // template's group, the size field and its unit after the last button
    // too: no round from the last button to the first.
    const Press presses[] = {
        {Keys::Down, IDC_DISK_ZIP},  {Keys::Down, IDC_DISK_USER}, {Keys::Up, IDC_DISK_ZIP},
        {Keys::Up, IDC_DISK_FLOPPY}, {Keys::Right, IDC_DISK_ZIP}, {Keys::Left, IDC_DISK_FLOPPY},
        {Keys::Right, IDC_DISK_ZIP},
    };
#endif
    CRadioDlg dialog;
    RunDialog(dialog, [&](CDialog& dlg) {
        const int groups[] = {IDC_DISK_FLOPPY, IDC_DISK_ZIP, IDC_DISK_USER};
        // Gives the other group a choice that the arrow keys must not disturb. The click is
        // recorded as well, so the log is cleared before the keys start.
        Click(dlg, IDC_CLUSTER_USER);
        dialog.m_clicks.clear();
        dlg.GetDlgItem(IDC_DISK_FLOPPY)->SetFocus();
        int focused = IDC_DISK_FLOPPY;
        std::vector<int> expectedClicks;
        for (const Press& press : presses) {
            // The key goes to the button that has the focus, so focused follows the table: after
            // Down from floppy, the next key is sent to zip.
            Key(dlg, focused, press.key);
            // One entry per press: a move that clicked twice, or checked a button without a click,
            // would make the lists differ.
            expectedClicks.push_back(press.chosen);
            SCOPED_TRACE("after " + std::to_string(static_cast<int>(press.key)) + " " +
                         std::to_string(press.chosen));
            EXPECT_TRUE(HasFocus(dlg, press.chosen));
            focused = press.chosen;
            for (int id : groups) {
                EXPECT_EQ(Checked(dlg, id), id == press.chosen) << id;
            }
        }
        EXPECT_EQ(dialog.m_clicks, expectedClicks);
        // The other group keeps its choice.
        EXPECT_TRUE(Checked(dlg, IDC_CLUSTER_USER));
        EXPECT_FALSE(Checked(dlg, IDC_CLUSTER_PREDEFINED));

        // A disabled button is passed over.
        SetEnabled(dlg, IDC_DISK_USER, false);
        // Both tables end on zip, so this step starts there on either platform. In the Qt half the
        // next enabled button after the disabled one is floppy, round the end of the group.
        Key(dlg, focused, Keys::Down); // from zip
#ifndef _WIN32
        EXPECT_TRUE(Checked(dlg, IDC_DISK_FLOPPY));
#else
        // On to the size field, past the button: zip stays the choice.
        EXPECT_TRUE(HasFocus(dlg, IDC_SIZE));
        EXPECT_TRUE(Checked(dlg, IDC_DISK_ZIP));
#endif
        EXPECT_FALSE(Checked(dlg, IDC_DISK_USER));
        return IDCANCEL;
    });
}

// Runs at scale 1 and, as a test of its own, at scale 2 (QT_SCALE_FACTOR).
TEST(DialogIndicators, EveryCheckBoxAndRadioButtonShowsItsWholeIndicator) {
#ifdef _WIN32
    GTEST_SKIP() << "Qt's style draws the indicators; on Windows the system's button draws "
                    "its own at the template's size";
#else
    // Qt reads this variable at start-up. The check makes sure the scale took effect; otherwise
    // the run at scale 2 could pass while testing scale 1.
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) {
        EXPECT_EQ(qApp->devicePixelRatio(), scale.toDouble());
    }
    for (int id : {IDD_ARCHIVE_PARAMS, IDD_SETTINGS, IDD_FOLDER}) {
        SCOPED_TRACE("template " + std::to_string(id));
        CDialog dialog(static_cast<UINT>(id));
        RunDialog(dialog, [&](CDialog& dlg) {
            int buttons = 0;
            for (QAbstractButton* button :
                 dlg.GetDialogWidget()->findChildren<QAbstractButton*>()) {
                const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
                if (!radio && qobject_cast<QCheckBox*>(button) == nullptr) {
                    continue;
                }
                ++buttons;
                QStyleOptionButton option;
                // initFrom fills in state, font metrics and palette but not the button's text,
                // which is set by hand for the style to work with.
                option.initFrom(button);
                option.text = button->text();
                option.rect = button->rect();
                const QRect indicator = button->style()->subElementRect(
                    radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
                    button);
                // Both rectangles are in the button's own coordinates. A 16-pixel indicator
                // centred in a 13-pixel button would stick out above and below and fail here.
                EXPECT_TRUE(button->rect().contains(indicator))
                    << button->text().toStdString() << ": " << button->height()
                    << " pixels high, the indicator " << indicator.height();
                EXPECT_GE(button->height(), button->fontMetrics().height())
                    << button->text().toStdString();
            }
            // Without this, a template whose buttons weren't found would pass with nothing
            // checked.
            EXPECT_GT(buttons, 0);
            return IDCANCEL;
        });
    }
#endif
}

} // namespace
