/*
 * Drives CArchiveParamsDlg through its controls and checks both what the open dialog shows and
 * what its members hold afterwards. Each test goes through RunDialog: a callback playing the user
 * is handed to the test seam, DoModal runs it against the live dialog, and the callback's return
 * value becomes the answer unless a click has ended the dialog first. Control states are therefore
 * checked inside the callback, while the members that a caller would read are checked after
 * DoModal has returned.
 */
#include "dialogs/ArchiveParamsDlg.h"

#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// Opens the dialog, lets the user act on it, and gives what DoModal returned.
int RunDialog(CArchiveParamsDlg& dialog, const std::function<int(CArchiveParamsDlg&)>& user) {
    // The callback has to be registered before DoModal, which does not return until the dialog has
    // ended.
    CTestSeam::Get().ExpectDialog<CArchiveParamsDlg>(user);
    return dialog.DoModal();
}

// Combo boxes and edit fields are read by the same driver call; the two names only tell the reader
// which kind of control a test looks at.
std::string ComboText(CWnd& dlg, int id) {
    return Text(dlg, id);
}

std::string EditText(CWnd& dlg, int id) {
    return Text(dlg, id);
}

// The preset list's items, in the order the list shows them.
int PresetIndex(const std::string& text) {
    // The order matters as much as the texts: the position found here is compared with
    // m_nClusterPreset, so "2048 Bytes (2K)" must give 2.
    const std::vector<std::string> items = {"512 Bytes", "1024 Bytes (1K)", "2048 Bytes (2K)",
                                            "4096 Bytes (4K)"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            return static_cast<int>(i);
        }
    }
    // A text that is not in the list gives -1, which is the position of no item.
    return -1;
}

// Checks the untouched dialog twice over: the controls while it is open, then the members after
// OK. The two views must agree, so "512 Bytes" on the screen goes with m_nClusterPreset 0, and
// "Bytes" with m_nSizeUnit 0.
TEST(ArchiveParamsDlg, OpensOnFloppyPredefined512BytesWithTheDescriptionIncluded) {
    CArchiveParamsDlg dialog;
    const int result = RunDialog(dialog, [](CArchiveParamsDlg& dlg) {
        EXPECT_TRUE(Checked(dlg, IDC_DISK_FLOPPY));
        EXPECT_FALSE(Checked(dlg, IDC_DISK_ZIP));
        EXPECT_FALSE(Checked(dlg, IDC_DISK_USER));
        EXPECT_TRUE(Checked(dlg, IDC_CLUSTER_PREDEFINED));
        EXPECT_FALSE(Checked(dlg, IDC_CLUSTER_USER));
        EXPECT_TRUE(Checked(dlg, IDC_INCLUDE_DESCRIPTION));
        EXPECT_FALSE(Checked(dlg, IDC_TEXT_FORMAT));
        EXPECT_FALSE(Checked(dlg, IDC_PROMPT_EACH_FILE));
        EXPECT_EQ(ComboText(dlg, IDC_SIZE_UNIT), "Bytes");
        EXPECT_EQ(ComboText(dlg, IDC_CLUSTER_PRESET), "512 Bytes");
        EXPECT_EQ(EditText(dlg, IDC_SIZE), "");
        EXPECT_EQ(EditText(dlg, IDC_CLUSTER_SIZE), "");
        // Nothing is greyed out: both fields stay open to typing whatever is chosen.
        for (int id : {IDC_SIZE, IDC_SIZE_UNIT, IDC_CLUSTER_PRESET, IDC_CLUSTER_SIZE}) {
            EXPECT_TRUE(Enabled(dlg, id)) << id;
        }
        return IDOK;
    });
    // The callback touched nothing, so from here on the members show what OK hands back for the
    // opening state.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_nDiskChoice, DiskChoice::Floppy);
    EXPECT_EQ(dialog.m_nClusterChoice, ClusterChoice::Predefined);
    EXPECT_EQ(dialog.m_bInclude, 1);
    EXPECT_EQ(dialog.m_bTextFormat, 0);
    EXPECT_EQ(dialog.m_bPromptEachFile, 0);
    EXPECT_EQ(dialog.m_nSizeUnit, 0);
    EXPECT_EQ(dialog.m_nClusterPreset, 0);
    EXPECT_EQ(dialog.m_strSize, "");
    EXPECT_EQ(dialog.m_strClusterSize, "");
}

// Characters that are not digits are dropped and do not count towards the ten. "12a34567890123"
// holds thirteen digits, of which the first ten stay: 1234567890. "4x096 99999999" loses the x and
// the blank, then keeps 4096 and six of the eight nines.
TEST(ArchiveParamsDlg, SizeFieldsTakeAtMostTenDigits) {
    CArchiveParamsDlg dialog;
    RunDialog(dialog, [](CArchiveParamsDlg& dlg) {
        Click(dlg, IDC_DISK_USER);
        Type(dlg, IDC_SIZE, "12a34567890123");
        Click(dlg, IDC_CLUSTER_USER);
        Type(dlg, IDC_CLUSTER_SIZE, "4x096 99999999");
        EXPECT_EQ(EditText(dlg, IDC_SIZE), "1234567890");
        EXPECT_EQ(EditText(dlg, IDC_CLUSTER_SIZE), "4096999999");
        return IDOK;
    });
    // The members get the shortened text that the fields showed, not the keys as they were typed.
    EXPECT_EQ(dialog.m_strSize, "1234567890");
    EXPECT_EQ(dialog.m_strClusterSize, "4096999999");
}

// The floppy button moves the preset to 512 bytes and the Zip button to 2048, even over a preset
// chosen by hand. The user-defined disk button leaves the preset where it was, and the two cluster
// buttons do not move it either.
TEST(ArchiveParamsDlg, DiskButtonsMoveTheClusterPresetAndSetTheChoices) {
    struct Case {
        const char* name;
        std::function<void(CArchiveParamsDlg&)> act;
        int diskChoice;
        int clusterChoice;
        // The text expected in the preset list; it is checked as shown while the dialog is open,
        // and as an index through PresetIndex after it has closed.
        std::string preset;
    };
    const std::vector<Case> cases = {
        {"zip", [](auto& d) { Click(d, IDC_DISK_ZIP); }, DiskChoice::Zip, ClusterChoice::Predefined,
         "2048 Bytes (2K)"},
        {"zip then floppy",
         [](auto& d) {
             // The dialog opens on floppy, so Zip is clicked first to move the preset away; only
             // then does the return to 512 bytes show that the floppy button did it.
             Click(d, IDC_DISK_ZIP);
             Click(d, IDC_DISK_FLOPPY);
         },
         DiskChoice::Floppy, ClusterChoice::Predefined, "512 Bytes"},
        {"zip then user-defined size",
         [](auto& d) {
             // With Zip first the preset stands at 2048, so a button that reset it to the opening
             // 512 would be noticed.
             Click(d, IDC_DISK_ZIP);
             Click(d, IDC_DISK_USER);
         },
         DiskChoice::UserDefined, ClusterChoice::Predefined, "2048 Bytes (2K)"},
        {"preset chosen by hand", [](auto& d) { Choose(d, IDC_CLUSTER_PRESET, 3); },
         DiskChoice::Floppy, ClusterChoice::Predefined, "4096 Bytes (4K)"},
        {"preset by hand, then user-defined size",
         [](auto& d) {
             // Index 1 is neither the floppy's preset nor the Zip's, so finding it afterwards
             // means that the choice made by hand was kept.
             Choose(d, IDC_CLUSTER_PRESET, 1);
             Click(d, IDC_DISK_USER);
         },
         DiskChoice::UserDefined, ClusterChoice::Predefined, "1024 Bytes (1K)"},
        {"preset by hand, then floppy",
         [](auto& d) {
             // Floppy is already the chosen disk here, yet clicking it again still takes the
             // preset from index 3 back to index 0.
             Choose(d, IDC_CLUSTER_PRESET, 3);
             Click(d, IDC_DISK_FLOPPY);
         },
         DiskChoice::Floppy, ClusterChoice::Predefined, "512 Bytes"},
        {"user-defined cluster", [](auto& d) { Click(d, IDC_CLUSTER_USER); }, DiskChoice::Floppy,
         ClusterChoice::UserDefined, "512 Bytes"},
        {"user-defined cluster, then predefined",
         [](auto& d) {
             Click(d, IDC_CLUSTER_USER);
             Click(d, IDC_CLUSTER_PREDEFINED);
         },
         DiskChoice::Floppy, ClusterChoice::Predefined, "512 Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, since the members keep their values from one run to the next
        // and a case must start from the opening state.
        CArchiveParamsDlg dialog;
        RunDialog(dialog, [&](CArchiveParamsDlg& dlg) {
            c.act(dlg);
            EXPECT_EQ(ComboText(dlg, IDC_CLUSTER_PRESET), c.preset);
            return IDOK;
        });
        EXPECT_EQ(dialog.m_nDiskChoice, c.diskChoice);
        EXPECT_EQ(dialog.m_nClusterChoice, c.clusterChoice);
        EXPECT_EQ(dialog.m_nClusterPreset, PresetIndex(c.preset));
    }
}

// The starting values are 1, 0, 0 for include, text and prompt. One click on the first box gives
// 0, 0, 0; on the second 1, 1, 0; on the third 1, 0, 1.
TEST(ArchiveParamsDlg, EachCheckBoxClickedFlipsOnlyItsOwnValue) {
    struct Case {
        int id;
        // The values expected in all three members after the one click, so that a box wired to a
        // neighbour's member fails the case.
        int include, text, prompt;
    };
    const Case cases[] = {
        {IDC_INCLUDE_DESCRIPTION, 0, 0, 0},
        {IDC_TEXT_FORMAT, 1, 1, 0},
        {IDC_PROMPT_EACH_FILE, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CArchiveParamsDlg dialog;
        RunDialog(dialog, [&](CArchiveParamsDlg& dlg) {
            Click(dlg, c.id);
            return IDOK;
        });
        EXPECT_EQ(dialog.m_bInclude, c.include);
        EXPECT_EQ(dialog.m_bTextFormat, c.text);
        EXPECT_EQ(dialog.m_bPromptEachFile, c.prompt);
    }
}

// The size and its unit come back separately: "5" with Megabytes (MB) gives the text "5" and the
// unit index 2, not a number of bytes.
TEST(ArchiveParamsDlg, TheUnitChosenAndTheSizesTypedReachTheMembers) {
    CArchiveParamsDlg dialog;
    RunDialog(dialog, [](CArchiveParamsDlg& dlg) {
        Click(dlg, IDC_DISK_USER);
        Type(dlg, IDC_SIZE, "5");
        Choose(dlg, IDC_SIZE_UNIT, 2);
        EXPECT_EQ(ComboText(dlg, IDC_SIZE_UNIT), "Megabytes (MB)");
        Click(dlg, IDC_CLUSTER_USER);
        Type(dlg, IDC_CLUSTER_SIZE, "4096");
        return IDOK;
    });
    EXPECT_EQ(dialog.m_nDiskChoice, DiskChoice::UserDefined);
    EXPECT_EQ(dialog.m_strSize, "5");
    EXPECT_EQ(dialog.m_nSizeUnit, 2);
    EXPECT_EQ(dialog.m_nClusterChoice, ClusterChoice::UserDefined);
    EXPECT_EQ(dialog.m_strClusterSize, "4096");
}

// The recovery disks field beside the checksum box: it opens on the caller's
// choice, takes one digit, and gives what was typed on OK only.
TEST(ArchiveParamsDlg, TheRecoveryDisksFieldOpensOnTheLastChoiceAndTakesOneDigit) {
    CArchiveParamsDlg dialog;
    EXPECT_EQ(dialog.m_strRecoveryDisks, "0"); // none, unless the caller says otherwise
    dialog.m_strRecoveryDisks = "2";
    RunDialog(dialog, [](CArchiveParamsDlg& dlg) {
        EXPECT_EQ(EditText(dlg, IDC_RECOVERY_DISKS), "2");
        // The field takes a single digit and already holds the "2", so it is emptied before
        // anything is typed.
        Clear(dlg, IDC_RECOVERY_DISKS);
        // The x is dropped, the 3 fills the one place, and the 1 finds no room.
        Type(dlg, IDC_RECOVERY_DISKS, "x31");
        EXPECT_EQ(EditText(dlg, IDC_RECOVERY_DISKS), "3");
        return IDOK;
    });
    EXPECT_EQ(dialog.m_strRecoveryDisks, "3");
    // The same dialog object is run again, so it starts from the "3" of the first run; the "1"
    // typed now must be lost with the cancel.
    RunDialog(dialog, [](CArchiveParamsDlg& dlg) {
        Clear(dlg, IDC_RECOVERY_DISKS);
        Type(dlg, IDC_RECOVERY_DISKS, "1");
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.m_strRecoveryDisks, "3");
}

// The answer of the click wins over the callback's later return value, so DoModal gives IDCANCEL
// although the callback returns IDOK.
TEST(ArchiveParamsDlg, CancelEndsTheDialogWithCancel) {
    CArchiveParamsDlg dialog;
    EXPECT_EQ(RunDialog(dialog,
                        [](CArchiveParamsDlg& dlg) {
                            Click(dlg, IDCANCEL);
                            return IDOK; // the click already ended it
                        }),
              IDCANCEL);
}

} // namespace
