/*
 * Compares the program's dialog templates, field by field, with tables written out by hand. Each
 * test passes a Header for the dialog and one Row per control to ExpectTemplate, which looks the
 * template up by number and checks the controls in order. The last test covers the registry
 * instead: after registration each of the five dialogs can be found by its id. Since the tables
 * repeat the layout, a wanted change to a template has to be made here as well.
 */
#include "res/DialogTemplates.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = DialogItemKind;
namespace S = ItemStyle;

// One expected control. The list strings default to none, so just the drop-down rows that come
// filled have to give them.
struct Row {
    K kind;
    int id;
    std::string text;
    int x, y, cx, cy;
    unsigned style;
    std::vector<std::string> initItems = {};
};

// What differs from dialog to dialog. The window style is the same for the dialogs tested here and
// is checked inside ExpectTemplate.
struct Header {
    int id;
    std::string caption;
    std::string fontName;
    int pointSize;
    int x, y, cx, cy;
};

// Shared by the three number fields of the archive parameters dialog.
constexpr unsigned kNumberEdit =
    S::Digits | S::RightAlign | S::AutoHScroll | S::Border | S::TabStop;
constexpr unsigned kList = S::Sorted | S::VScroll | S::Border | S::TabStop;

const DialogTemplate& TemplateById(int id) {
    // Built on the first call and kept until the program ends, so the references returned stay
    // valid.
    static const std::vector<DialogTemplate> templates = VeskDialogTemplates();
    for (const DialogTemplate& t : templates) {
        if (t.id == id) {
            return t;
        }
    }
    // An unknown number throws instead of returning, so callers need no null check; googletest
    // reports the exception as a failure of the running test.
    throw std::runtime_error("no template " + std::to_string(id));
}

void ExpectTemplate(const Header& header, const std::vector<Row>& rows) {
    const DialogTemplate& t = TemplateById(header.id);
    EXPECT_EQ(t.caption, header.caption);
    EXPECT_EQ(t.fontName, header.fontName);
    EXPECT_EQ(t.fontPointSize, header.pointSize);
    EXPECT_EQ(t.x, header.x);
    EXPECT_EQ(t.y, header.y);
    EXPECT_EQ(t.cx, header.cx);
    EXPECT_EQ(t.cy, header.cy);
    EXPECT_EQ(t.style, 0x80C800C0u);
    // Leaves the function when the counts differ, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(t.items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Many labels share the id -1, so the position and the text are what tell a failing
        // control apart.
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + rows[i].text + "\"");
        // Controls are matched by position, so their order is part of what is tested. In a dialog
        // template that order is also the tab order.
        const DialogItem& item = t.items[i];
        EXPECT_EQ(item.kind, rows[i].kind);
        EXPECT_EQ(item.id, rows[i].id);
        EXPECT_EQ(item.text, rows[i].text);
        EXPECT_EQ(item.x, rows[i].x);
        EXPECT_EQ(item.y, rows[i].y);
        EXPECT_EQ(item.cx, rows[i].cx);
        EXPECT_EQ(item.cy, rows[i].cy);
        EXPECT_EQ(item.style, rows[i].style);
        EXPECT_EQ(item.initItems, rows[i].initItems);
    }
}

TEST(DialogTemplates, AboutBox) {
    // The ids are written as plain numbers, so the table does not follow when a named constant
    // changes.
    ExpectTemplate(
        {100, "About Vesk", "MS Sans Serif", 8, 0, 0, 217, 87},
        {
            {K::Icon, -1, "", 11, 17, 20, 20, S::None},
            {K::StaticText, -1, "Vesk Version 1.23", 40, 10, 119, 8, S::NoPrefix},
            {K::StaticText, -1, "Copyright (C) 2026 Orvane Software", 40, 25, 119, 8, S::None},
            {K::StaticText, -1, "", 40, 40, 160, 8, S::None},
            {K::StaticText, -1,
             "Orvane Software Website:\nhttp://www.orvane.example/\nvesk@orvane.example", 40, 52,
             172, 28, S::None},
            {K::DefPushButton, 1, "OK", 178, 7, 32, 14, S::Group | S::TabStop},
        });
    // Row has no column for the icon, so it is checked by itself; the icon is the first control in
    // the table above.
    EXPECT_EQ(TemplateById(IDD_ABOUTBOX).items[0].iconId, 128);
}

TEST(DialogTemplates, ArchiveParameters) {
    // The Group style starts a set of radio buttons: 1002, 1006 and 1003 form one, 1010 and 1011
    // the next. Without it on 1010, choosing a cluster option would clear the file size choice.
    // The unit list is sorted and its strings are already in that order. The preset list is not,
    // because sorting as text would put "512 Bytes" after "4096 Bytes (4K)" and change the
    // indexes.
    ExpectTemplate(
        {131, "Vesk Archive Parameters", "MS Sans Serif", 8, 0, 0, 354, 146},
        {
            {K::GroupBox, -1, "Vesk File Settings", 8, 7, 160, 79, S::None},
            {K::AutoRadioButton, 1002, "1.44M Floppy Disk (1,457,664 Bytes)", 13, 21, 135, 12,
             S::Group | S::TabStop},
            {K::AutoRadioButton, 1006, "100M Zip Disk ( 100,431,872 Bytes)", 13, 33, 133, 14,
             S::TabStop},
            {K::AutoRadioButton, 1003, "User Defined", 13, 49, 57, 9, S::TabStop},
            {K::Edit, 1004, "", 25, 62, 65, 12, kNumberEdit},
            {K::DropDownList,
             1007,
             "",
             95,
             62,
             67,
             49,
             S::Sorted | S::VScroll | S::TabStop,
             {"Bytes", "Kilobytes (KB)", "Megabytes (MB)"}},
            {K::GroupBox, -1, "Cluster Settings", 173, 7, 115, 79, S::None},
            {K::AutoRadioButton, 1010, "Predefined", 178, 21, 50, 11, S::Group | S::TabStop},
            {K::DropDownList,
             1012,
             "",
             190,
             33,
             67,
             53,
             S::VScroll | S::TabStop,
             {"512 Bytes", "1024 Bytes (1K)", "2048 Bytes (2K)", "4096 Bytes (4K)"}},
            {K::AutoRadioButton, 1011, "User Defined", 177, 47, 60, 11, S::TabStop},
            {K::Edit, 1013, "", 190, 61, 66, 13, kNumberEdit},
            {K::StaticText, -1, "Bytes", 260, 63, 20, 10, S::None},
            {K::AutoCheckBox, 1005, "Prompt After Each File (When Packing to Floppy)", 7, 95, 188,
             10, S::TabStop},
            {K::AutoCheckBox, 1001, "Text Vesk Format (.VSK is in Text Format, Uses more bytes)", 7,
             106, 207, 11, S::TabStop},
            {K::AutoCheckBox, 1000,
             "Include .VSK file (.VSK File and filename.001 are selected size)", 7, 116, 215, 12,
             S::TabStop},
            {K::AutoCheckBox, 1014, "Write checksum file (.SHA256 beside the .VSK)", 7, 128, 215,
             12, S::TabStop},
            {K::DefPushButton, 1, "OK", 297, 7, 50, 14, S::TabStop},
            {K::PushButton, 2, "Cancel", 297, 24, 50, 14, S::TabStop},
            {K::StaticText, -1, "Recovery disks:", 228, 130, 52, 8, S::None},
            {K::Edit, 1015, "", 282, 128, 20, 12, kNumberEdit},
        });
}

TEST(DialogTemplates, NextDisk) {
    // Ids need to be unique only within one dialog: 1002 is an edit here and a radio button in the
    // archive parameters. The order of the rows is not the order on screen, as the prompt at y 7
    // comes seventh. The read-only path field has no tab stop, so Tab passes it by.
    ExpectTemplate({134, "Process Next File", "MS Sans Serif", 8, 0, 0, 266, 66},
                   {
                       {K::StaticText, -1, "Pathname for Vesk Archive:", 7, 16, 88, 9, S::None},
                       {K::Edit, 1004, "", 97, 16, 86, 12, S::ReadOnly | S::AutoHScroll},
                       {K::Edit, 1002, "", 7, 32, 172, 13, S::Border | S::TabStop | S::AutoHScroll},
                       {K::PushButton, 1003, "...", 184, 33, 13, 11, S::TabStop},
                       {K::DefPushButton, 1, "OK", 209, 7, 50, 14, S::TabStop},
                       {K::PushButton, 2, "Cancel", 209, 24, 50, 14, S::TabStop},
                       {K::StaticText, -1, "Inset Next Disk or Enter", 7, 7, 85, 8, S::None},
                       {K::PushButton, 1005, "Piece Lost", 209, 41, 50, 14, S::TabStop},
                   });
}

TEST(DialogTemplates, Settings) {
    // The memory list is unsorted, which keeps it in order of size; sorted as text, "16384k (16
    // Megs)" would come before "2048k (2 Megs)". The capital K in the first string is part of what
    // is compared. Check box 1018 is listed before 1019 although it sits lower, at y 53 against
    // 42.
    ExpectTemplate(
        {137, "Settings", "MS Sans Serif", 8, 0, 0, 221, 68},
        {
            {K::DefPushButton, 1, "OK", 164, 7, 50, 14, S::Group | S::TabStop},
            {K::PushButton, 2, "Cancel", 164, 24, 50, 14, S::TabStop},
            {K::StaticText, -1, "Maximum memory to allocate for program.", 7, 7, 135, 8, S::None},
            {K::DropDownList,
             1009,
             "",
             7,
             20,
             101,
             59,
             S::VScroll | S::TabStop,
             {"1024K (1 Meg)", "2048k (2 Megs)", "4096k (4 Megs)", "8192k (8 Megs)",
              "16384k (16 Megs)"}},
            {K::AutoCheckBox, 1018, "Save settings on exit", 7, 53, 106, 8, S::TabStop},
            {K::AutoCheckBox, 1019, "Save window settings", 7, 42, 84, 9, S::TabStop},
        });
}

TEST(DialogTemplates, FolderPicker) {
    // The dialog is 204 units wide, so the five controls at x 267 lie beyond its right edge: they
    // are in the template but out of sight. An & in a label marks the access key. Control 1088 has
    // NoPrefix, so an & in its text is shown as it stands.
    ExpectTemplate(
        {1536, "Open", "Helv", 8, 109, 35, 204, 135},
        {
            {K::StaticText, 1090, "File &Name:", 267, 0, 76, 10, S::Group},
            {K::Edit, 1152, "", 267, 10, 90, 12, S::Border | S::AutoHScroll | S::TabStop},
            {K::ListBox, 1120, "", 267, 26, 90, 68, kList},
            {K::StaticText, -1, "&Directories:", 7, 6, 92, 9, S::Group},
            {K::StaticText, 1088, "", 7, 18, 128, 9, S::NoPrefix},
            {K::ListBox, 1121, "", 7, 32, 127, 68, kList},
            {K::StaticText, 1089, "List Files of &Type:", 267, 98, 90, 9, S::Group},
            {K::DropDownList, 1136, "", 267, 108, 90, 36, S::VScroll | S::TabStop},
            {K::StaticText, 1091, "Dri&ves:", 7, 104, 92, 9, S::Group},
            {K::DropDownList, 1137, "", 7, 114, 127, 68, S::Sorted | S::VScroll | S::TabStop},
            {K::DefPushButton, 1, "OK", 145, 6, 50, 14, S::Group | S::TabStop},
            {K::PushButton, 2, "Cancel", 145, 24, 50, 14, S::Group | S::TabStop},
            {K::PushButton, 1038, "&Help", 145, 46, 50, 14, S::Group | S::TabStop},
            {K::AutoCheckBox, 1040, "&Read Only", 145, 68, 50, 12, S::Group | S::TabStop},
        });
}

TEST(DialogTemplates, RegisteredByNumber) {
    RegisterVeskDialogTemplates();
    for (int id : {IDD_ABOUTBOX, IDD_ARCHIVE_PARAMS, IDD_NEXT_DISK, IDD_SETTINGS, IDD_FOLDER}) {
        const DialogTemplate* found = FindDialogTemplate(id);
        // Stops the test here if a dialog is missing, before the pointer is used.
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->id, id);
    }
    // A number that was never registered gives null and does not throw, unlike TemplateById above.
    EXPECT_EQ(FindDialogTemplate(999), nullptr);
}

} // namespace
