/*
 * Runs the settings dialog with scripted users and checks how its fields and its controls exchange
 * values. Each test fills in fields of a CSettingsDlg, and RunDialog hands the seam a function
 * that plays the user before it calls DoModal. That function inspects the open controls and
 * returns the code of the closing button. Where the dialog ends with IDOK, the fields are compared
 * again afterwards.
 */
#include "dialogs/SettingsDlg.h"

#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// The script has to be registered before DoModal, because the seam reports any modal that opens
// without one.
int RunDialog(CSettingsDlg& dialog, const std::function<int(CSettingsDlg&)>& user) {
    CTestSeam::Get().ExpectDialog<CSettingsDlg>(user);
    return dialog.DoModal();
}

TEST(SettingsDlg, OpensOnTheItemOfTheMemoryChoiceOrOnTwoMegsForAnUnknownOne) {
    struct Case {
        int choice;
        std::string shown;
        int index;
    };
    // The values 5, -1 and 65535 match none of the five items, so the dialog falls back to index
    // 1, and IDOK writes that 1 over the unknown value.
    const Case cases[] = {
        {0, "1024K (1 Meg)", 0},   {1, "2048k (2 Megs)", 1},     {2, "4096k (4 Megs)", 2},
        {3, "8192k (8 Megs)", 3},  {4, "16384k (16 Megs)", 4},   {5, "2048k (2 Megs)", 1},
        {-1, "2048k (2 Megs)", 1}, {65535, "2048k (2 Megs)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        CSettingsDlg dialog;
        dialog.m_nMemoryChoice = c.choice;
        const int result = RunDialog(dialog, [&](CSettingsDlg& dlg) {
            EXPECT_EQ(Text(dlg, IDC_MEMORY), c.shown);
            return IDOK;
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_nMemoryChoice, c.index);
    }
}

TEST(SettingsDlg, ListsTheFiveLimitsInOrder) {
    CSettingsDlg dialog;
    dialog.m_nMemoryChoice = 0;
    RunDialog(dialog, [](CSettingsDlg& dlg) {
        const std::vector<std::string> items = Items(dlg, IDC_MEMORY);
        const std::vector<std::string> expected = {"1024K (1 Meg)", "2048k (2 Megs)",
                                                   "4096k (4 Megs)", "8192k (8 Megs)",
                                                   "16384k (16 Megs)"};
        EXPECT_EQ(items, expected);
        return IDCANCEL;
    });
}

TEST(SettingsDlg, CheckBoxesShowTheValuesGivenAndClicksChangeThem) {
    struct Case {
        int saveOnExit, saveWindow;
        std::vector<int> clicks;
        int wantOnExit, wantWindow;
    };
    // The last row clicks one box twice, from 1 to 0 and back to 1, so a click has to toggle the
    // box and not just clear it.
    const Case cases[] = {
        {1, 1, {}, 1, 1},
        {0, 1, {}, 0, 1},
        {1, 0, {}, 1, 0},
        {1, 1, {IDC_SAVE_ON_EXIT}, 0, 1},
        {1, 1, {IDC_SAVE_WINDOW}, 1, 0},
        {0, 0, {IDC_SAVE_ON_EXIT, IDC_SAVE_WINDOW}, 1, 1},
        {1, 1, {IDC_SAVE_WINDOW, IDC_SAVE_WINDOW}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.saveOnExit << c.saveWindow << " clicks " << c.clicks.size());
        CSettingsDlg dialog;
        dialog.m_nMemoryChoice = 2;
        dialog.m_bSaveOnExit = c.saveOnExit;
        dialog.m_bSaveWindow = c.saveWindow;
        RunDialog(dialog, [&](CSettingsDlg& dlg) {
            EXPECT_EQ(Checked(dlg, IDC_SAVE_ON_EXIT), c.saveOnExit == 1);
            EXPECT_EQ(Checked(dlg, IDC_SAVE_WINDOW), c.saveWindow == 1);
            for (int id : c.clicks) {
                Click(dlg, id);
            }
            return IDOK;
        });
        EXPECT_EQ(dialog.m_bSaveOnExit, c.wantOnExit);
        EXPECT_EQ(dialog.m_bSaveWindow, c.wantWindow);
        // The memory choice goes in as 2 and has to come back as 2, whichever boxes were clicked.
        EXPECT_EQ(dialog.m_nMemoryChoice, 2);
    }
}

} // namespace
