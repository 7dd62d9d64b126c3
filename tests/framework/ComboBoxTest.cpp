/*
 * Checks combo boxes inside modal dialogs opened from the registered templates. WithDialog queues
 * a callback with the test seam and then calls DoModal, during which the callback gets the open
 * dialog, sends it CB_ messages or calls CComboBox directly, and has it cancelled. The expected
 * indexes follow from the item lists in the templates, so a change to those lists changes the
 * numbers here.
 */
#include "framework/ComboBox.h"
#include "framework/ControlDefs.h"
#include "framework/Dialog.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using dialog_test::Items;
using dialog_test::Selected;
using dialog_test::Text;

// Opens a template's dialog and lets the check look at it, then cancels.
void WithDialog(int templateId, const std::function<void(CDialog&)>& check) {
    // Registered on each call, so that a test also works when it is run alone.
    RegisterVeskDialogTemplates();
    CDialog dialog(static_cast<UINT>(templateId));
    // The callback has to be queued before DoModal, which does not return until the dialog has
    // closed. The cast holds because the window handed over is the CDialog below.
    CTestSeam::Get().ExpectDialog([&](CWnd& wnd) {
        check(static_cast<CDialog&>(wnd));
        return static_cast<int>(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

LRESULT SelectString(CDialog& dialog, int nID, int start, const std::string& text) {
    // The start index is widened with its sign, so -1 arrives as a WPARAM with all bits set and
    // not as a large 32-bit number.
    return dialog.GetDlgItem(nID)->SendMessage(CB_SELECTSTRING,
                                               static_cast<WPARAM>(static_cast<LPARAM>(start)),
                                               reinterpret_cast<LPARAM>(text.c_str()));
}

struct SelectCase {
    int start;
    std::string text;
    int expected; // the index selected, or CB_ERR
};

TEST(ComboBoxSelectString, MemoryChoicesOfTheSettingsDialog) {
    const SelectCase cases[] = {
        {0, "1024k (1 Meg)", 0}, // case ignored; item 0 is tried last
        {0, "2048k (2 Megs)", 1},
        {0, "4096k (4 Megs)", 2},
        {0, "8192k (8 Megs", 3}, // a prefix selects the whole item
        {0, "16384k (16 Megs)", 4},
        {-1, "1024K (1 Meg)", 0},         // -1 searches from the top
        {7, "2048k (2 Megs)", 1},         // a start past the end searches from the top
        {-9, "4096k", 2},                 // so does one before it
        {3, "1", 4},                      // the search begins after the start index...
        {4, "1", 0},                      // ...and wraps round to the top
        {1, "2048", 1},                   // the start index itself is tried last
        {0, "", 1},                       // an empty text matches the first item searched
        {0, "16384k (16 Megs) ", CB_ERR}, // longer than the item
        {0, "32768k", CB_ERR},
    };
    WithDialog(IDD_SETTINGS, [&](CDialog& dialog) {
        const std::vector<std::string> items = Items(dialog, IDC_MEMORY);
        for (const SelectCase& c : cases) {
            SCOPED_TRACE("start " + std::to_string(c.start) + " \"" + c.text + "\"");
            // Item 2 is selected before each search, so that a failed search can be seen to leave
            // the selection where it was.
            dialog.GetDlgItem(IDC_MEMORY)->SendMessage(CB_SETCURSEL, 2);
            EXPECT_EQ(SelectString(dialog, IDC_MEMORY, c.start, c.text), c.expected);
            const int shown = c.expected == CB_ERR ? 2 : c.expected; // no match: unchanged
            EXPECT_EQ(Selected(dialog, IDC_MEMORY), shown);
            // The text shown is the item's own and not the text searched for: "1024k (1 Meg)"
            // finds and shows "1024K (1 Meg)".
            EXPECT_EQ(Text(dialog, IDC_MEMORY), items.at(static_cast<std::size_t>(shown)));
        }
    });
}

TEST(ComboBoxSelectString, ClusterPresetsOfTheParametersDialog) {
    WithDialog(IDD_ARCHIVE_PARAMS, [](CDialog& dialog) {
        EXPECT_EQ(SelectString(dialog, IDC_CLUSTER_PRESET, 0, "2048 Bytes (2K)"), 2);
        EXPECT_EQ(Text(dialog, IDC_CLUSTER_PRESET), "2048 Bytes (2K)");
        // From start 0 the search tries items 1, 2 and 3 first and reaches "512 Bytes" at index 0
        // last.
        EXPECT_EQ(SelectString(dialog, IDC_CLUSTER_PRESET, 0, "512 Bytes"), 0);
        EXPECT_EQ(Text(dialog, IDC_CLUSTER_PRESET), "512 Bytes");
        // The text must match from the start of an item, so "Kilobytes (KB)" is no match for
        // "Bytes".
        EXPECT_EQ(SelectString(dialog, IDC_SIZE_UNIT, 0, "Bytes"), 0);
        EXPECT_EQ(Text(dialog, IDC_SIZE_UNIT), "Bytes");
    });
}

TEST(ComboBox, FilledFromTheTemplateWithNothingSelected) {
    WithDialog(IDD_ARCHIVE_PARAMS, [](CDialog& dialog) {
        auto* units = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_SIZE_UNIT));
        ASSERT_EQ(units->GetCount(), 3);
        EXPECT_EQ(units->GetLBText(0), "Bytes");
        EXPECT_EQ(units->GetLBText(1), "Kilobytes (KB)");
        EXPECT_EQ(units->GetLBText(2), "Megabytes (MB)");
        EXPECT_EQ(units->GetCurSel(), CB_ERR);
        EXPECT_EQ(Text(dialog, IDC_SIZE_UNIT), "");
    });
}

TEST(ComboBox, SortedListPlacesAnAddedStringIgnoringCase) {
    WithDialog(IDD_ARCHIVE_PARAMS, [](CDialog& dialog) {
        auto* sorted = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_SIZE_UNIT));
        // Falls between "Bytes" and "Kilobytes (KB)". An order that minded case would put the
        // small g after "Megabytes (MB)", at index 3.
        EXPECT_EQ(sorted->AddString("gigabytes (GB)"), 1);
        // The list now holds four strings, 0 to 3, so one that sorts last gets index 4.
        EXPECT_EQ(sorted->AddString("zettabytes"), 4);
        EXPECT_EQ(sorted->GetLBText(2), "Kilobytes (KB)");
        auto* unsorted = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_CLUSTER_PRESET));
        // Without the sorted style the string goes after the four presets, although sorting would
        // put it first.
        EXPECT_EQ(unsorted->AddString("1 Byte"), 4);
    });
}

TEST(ComboBox, SetCurSelOutsideTheListClearsTheSelection) {
    WithDialog(IDD_SETTINGS, [](CDialog& dialog) {
        CWnd* combo = dialog.GetDlgItem(IDC_MEMORY);
        EXPECT_EQ(combo->SendMessage(CB_SETCURSEL, 4), 4);
        EXPECT_EQ(Text(dialog, IDC_MEMORY), "16384k (16 Megs)");
        // Five items give the indexes 0 to 4, so 5 is just past the end. The selection of item 4
        // is dropped, not kept.
        EXPECT_EQ(combo->SendMessage(CB_SETCURSEL, 5), CB_ERR);
        EXPECT_EQ(combo->SendMessage(CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(Text(dialog, IDC_MEMORY), "");
    });
}

} // namespace
