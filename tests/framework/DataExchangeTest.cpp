/*
 * Checks the exchange of values between a dialog's members and its controls. CExchangeDlg binds
 * edits, check boxes and combo boxes in DoDataExchange, which runs one way when the dialog opens
 * and the other way on OK. RunDialog queues a lambda that plays the user and then calls DoModal,
 * so a test sets members first, acts on the open dialog inside the lambda, and reads the members
 * once DoModal has returned. Cancelling skips the way back, and a failed length check keeps the
 * dialog open.
 */
#include "framework/ComboBox.h"
#include "framework/ControlDefs.h"
#include "framework/Dialog.h"
#include "framework/DialogTestDriver.h"
#include "framework/Edit.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QDialog>
#endif

#include <functional>
#include <string>

namespace {

using namespace dialog_test;

// A dialog on the archive parameters template that exchanges every kind of member.
class CExchangeDlg : public CDialog {
public:
    CExchangeDlg() : CDialog(IDD_ARCHIVE_PARAMS) {}

    CEdit m_editSize;
    CComboBox m_comboSizeUnit;
    std::string m_strSize;
    std::string m_strClusterSize;
    int m_bInclude = 0;
    int m_bTextFormat = 0;
    // In both index members -1 stands for nothing selected, which is also how the combo boxes
    // start out.
    int m_nSizeUnit = -1;
    int m_nClusterPreset = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        // The controls are bound before values pass through them, so m_editSize and
        // m_comboSizeUnit can be used as soon as the dialog is open.
        DDX_Control(pDX, IDC_SIZE, m_editSize);
        DDX_Control(pDX, IDC_SIZE_UNIT, m_comboSizeUnit);
        DDX_Text(pDX, IDC_SIZE, m_strSize);
        // Has to follow the DDX_Text of the same control, because a failed check puts the focus
        // back on the control exchanged last. On the way to the screen it also sets the edit's
        // typing limit to 10.
        DDV_MaxChars(pDX, m_strSize, 10);
        DDX_Check(pDX, IDC_INCLUDE_DESCRIPTION, m_bInclude);
        DDX_Check(pDX, IDC_TEXT_FORMAT, m_bTextFormat);
        DDX_CBIndex(pDX, IDC_SIZE_UNIT, m_nSizeUnit);
        DDX_CBIndex(pDX, IDC_CLUSTER_PRESET, m_nClusterPreset);
        DDX_Text(pDX, IDC_CLUSTER_SIZE, m_strClusterSize);
        DDV_MaxChars(pDX, m_strClusterSize, 10);
    }
};

int RunDialog(CExchangeDlg& dialog, const std::function<int(CExchangeDlg&)>& user) {
    RegisterVeskDialogTemplates();
    // Queued before DoModal, which blocks until the dialog is closed. The number the lambda
    // returns closes the dialog if the lambda has not done so itself.
    CTestSeam::Get().ExpectDialog<CExchangeDlg>(user);
    return dialog.DoModal();
}

std::string Shown(CWnd& dialog, int nID) {
    return Text(dialog, nID);
}

TEST(DataExchange, MembersAreShownWhenTheDialogOpens) {
    CExchangeDlg dialog;
    dialog.m_strSize = "4096";
    dialog.m_bInclude = 1;
    dialog.m_bTextFormat = 2;
    dialog.m_nSizeUnit = 2;
    RunDialog(dialog, [](CExchangeDlg& dlg) {
        EXPECT_EQ(Shown(dlg, IDC_SIZE), "4096");
        EXPECT_EQ(Shown(dlg, IDC_CLUSTER_SIZE), "");
        EXPECT_EQ(CheckState(dlg, IDC_INCLUDE_DESCRIPTION), BST_CHECKED);
        // A value of 2: Qt shows a partly checked box; Windows has no third
        // state on a two-state check box and shows it checked.
#ifndef _WIN32
        EXPECT_EQ(CheckState(dlg, IDC_TEXT_FORMAT), BST_INDETERMINATE);
#else
        EXPECT_EQ(CheckState(dlg, IDC_TEXT_FORMAT), BST_CHECKED);
#endif
        // This box has no line in DoDataExchange and so keeps the state the template gives it.
        EXPECT_EQ(CheckState(dlg, IDC_PROMPT_EACH_FILE), BST_UNCHECKED);
        EXPECT_EQ(Text(dlg, IDC_SIZE_UNIT), "Megabytes (MB)");
        EXPECT_EQ(Selected(dlg, IDC_CLUSTER_PRESET), -1);
        // The bound objects work on the dialog's own controls.
        EXPECT_EQ(dlg.m_comboSizeUnit.GetCurSel(), 2);
        EXPECT_EQ(dlg.m_editSize.GetLimitText(), 10);
        // The dialog hands out the bound member itself and not a second wrapper for the same
        // control.
        EXPECT_EQ(dlg.GetDlgItem(IDC_SIZE), &dlg.m_editSize);
        return IDCANCEL;
    });
}

TEST(DataExchange, WhatTheUserDidComesBackOnOk) {
    CExchangeDlg dialog;
    dialog.m_bTextFormat = 2;
    const int result = RunDialog(dialog, [](CExchangeDlg& dlg) {
        Type(dlg, IDC_SIZE, "123456789012"); // two digits past the limit
        // The edit takes digits only, so the k and the x are dropped and 4096 remains.
        Type(dlg, IDC_CLUSTER_SIZE, "4k0x96");
        Click(dlg, IDC_INCLUDE_DESCRIPTION);
        // Out of the indeterminate state: checked; on Windows, where it was
        // shown checked, unchecked.
        Click(dlg, IDC_TEXT_FORMAT);
        Choose(dlg, IDC_SIZE_UNIT, 1);
        Choose(dlg, IDC_CLUSTER_PRESET, 3);
        EXPECT_EQ(Shown(dlg, IDC_SIZE), "1234567890");
        EXPECT_EQ(Shown(dlg, IDC_CLUSTER_SIZE), "4096");
        Click(dlg, IDOK);
        return IDOK;
    });
    // The members are read after DoModal has returned, so they hold what the exchange on OK
    // stored.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strSize, "1234567890");
    EXPECT_EQ(dialog.m_strClusterSize, "4096");
    EXPECT_EQ(dialog.m_bInclude, 1);
#ifndef _WIN32
    EXPECT_EQ(dialog.m_bTextFormat, 1);
#else
    EXPECT_EQ(dialog.m_bTextFormat, 0);
#endif
    EXPECT_EQ(dialog.m_nSizeUnit, 1);
    EXPECT_EQ(dialog.m_nClusterPreset, 3);
}

TEST(DataExchange, WaysToOkAllRunTheExchange) {
    const std::function<int(CExchangeDlg&)> ways[] = {
        [](CExchangeDlg& dlg) {
            Click(dlg, IDOK);
            return IDOK;
        },
        [](CExchangeDlg& dlg) {
            Key(dlg, IDC_SIZE, Keys::Return); // Enter presses the default button
            return IDCANCEL;                  // already closed: the answer is not used
        },
        [](CExchangeDlg&) { return IDOK; }, // the seam presses OK
    };
    for (const auto& finish : ways) {
        // A new dialog for each way, so that "77" cannot be left over from the way before.
        CExchangeDlg dialog;
        const int result = RunDialog(dialog, [&](CExchangeDlg& dlg) {
            Type(dlg, IDC_SIZE, "77");
            return finish(dlg);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_strSize, "77");
    }
}

TEST(DataExchange, WaysToCancelLeaveTheMembersAlone) {
    const std::function<void(CExchangeDlg&)> ways[] = {
        [](CExchangeDlg& dlg) { Click(dlg, IDCANCEL); },
        [](CExchangeDlg& dlg) { Key(dlg, IDC_SIZE, Keys::Escape); },
        [](CExchangeDlg& dlg) { CloseBox(dlg); },
    };
    for (const auto& cancel : ways) {
        CExchangeDlg dialog;
        dialog.m_strSize = "5";
        const int result = RunDialog(dialog, [&](CExchangeDlg& dlg) {
            // Changes an edit, a check box and a combo box, so that a cancel that still stored any
            // of these kinds would show below.
            Type(dlg, IDC_SIZE, "99");
            Click(dlg, IDC_INCLUDE_DESCRIPTION);
            Choose(dlg, IDC_SIZE_UNIT, 2);
            cancel(dlg);
            return IDOK; // already closed: the answer is not used
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dialog.m_strSize, "5");
        EXPECT_EQ(dialog.m_bInclude, 0);
        EXPECT_EQ(dialog.m_nSizeUnit, -1);
    }
}

TEST(DataExchange, UpdateDataFalseShowsTheMembersAgain) {
    CExchangeDlg dialog;
    RunDialog(dialog, [](CExchangeDlg& dlg) {
        Type(dlg, IDC_SIZE, "12");
        // The typed "12" and the member now differ. UpdateData(FALSE) copies from member to
        // control, so "345" wins and the typed text is lost.
        dlg.m_strSize = "345";
        dlg.m_nSizeUnit = 0;
        EXPECT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(Shown(dlg, IDC_SIZE), "345");
        EXPECT_EQ(Text(dlg, IDC_SIZE_UNIT), "Bytes");
        return IDCANCEL;
    });
}

TEST(DataExchange, TooLongATextKeepsTheDialogOpenUntilMended) {
    CExchangeDlg dialog;
    // The limit of 10 holds back typing but not text set by the program, which is how twelve
    // characters get into the edit.
    dialog.m_strSize = "123456789012"; // set by the program: shown as it is
    const int result = RunDialog(dialog, [](CExchangeDlg& dlg) {
        EXPECT_EQ(Shown(dlg, IDC_SIZE), "123456789012");
        // The answer must be waiting before the click, as the refusal opens its message box during
        // that click.
        CTestSeam::Get().AnswerMessageBox(IDOK);
        Click(dlg, IDOK);
#ifndef _WIN32
        // Refused: still open. The Windows half never shows the seam's
        // dialog; there the second click's exchange shows it stayed open.
        EXPECT_TRUE(dlg.GetDialogWidget()->isVisible());
#endif
        EXPECT_TRUE(HasFocus(dlg, IDC_SIZE));
        // End puts the caret after the last digit and drops any selection, so that the two
        // Backspaces remove one character each: 12 down to 10.
        Key(dlg, IDC_SIZE, Keys::End);
        Key(dlg, IDC_SIZE, Keys::Backspace);
        Key(dlg, IDC_SIZE, Keys::Backspace);
        Click(dlg, IDOK);
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strSize, "1234567890");
    const auto& boxes = CTestSeam::Get().MessageBoxes();
    // One box in all: the first click was refused and the second passed the check.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Enter no more than 10 characters.");
}

} // namespace
