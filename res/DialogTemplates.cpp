/*
 * Builds the program's five dialogs as plain data and hands them to the framework, which finds
 * them later by number. One function per dialog starts from Dialog for the frame and fills the
 * item list through Item; VeskDialogTemplates collects the five and RegisterVeskDialogTemplates
 * moves them into the registry. Positions and sizes are in dialog units, which follow the dialog's
 * font, so a change of font rescales a whole layout. No state is kept here: each call builds the
 * templates anew.
 */
#include "res/DialogTemplates.h"

#include "res/DialogIds.h"

#include "VeskVersion.h"

namespace {

using K = DialogItemKind;
namespace S = ItemStyle;

constexpr int kOk = 1;
constexpr int kCancel = 2;
// The about box looks its icon up by this number, so it must stay equal to IDR_MAINFRAME, under
// which res/Resources.cpp registers the application icon.
constexpr int kAppIcon = 128;

// Shared by the boxes that take a number: digits only, so no sign or decimal point can be typed.
// It sets no upper limit, and the box can still be empty.
constexpr unsigned kNumberEdit =
    S::Digits | S::RightAlign | S::AutoHScroll | S::Border | S::TabStop;

// Fills the fields common to all kinds of control; what only one kind has, such as an icon's
// number, is set on the result afterwards. Only drop-down lists are given initItems here.
DialogItem Item(K kind, int id, std::string text, int x, int y, int cx, int cy,
                unsigned style = S::None, std::vector<std::string> initItems = {}) {
    DialogItem item;
    item.kind = kind;
    item.id = id;
    item.text = std::move(text);
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = style;
    item.initItems = std::move(initItems);
    return item;
}

// The position is left at the type's default, which Folder alone overrides.
DialogTemplate Dialog(int id, std::string caption, std::string font, int cx, int cy) {
    DialogTemplate dialog;
    dialog.id = id;
    dialog.caption = std::move(caption);
    dialog.fontName = std::move(font);
    dialog.fontPointSize = 8;
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.style = DialogStyle::StandardModal;
    return dialog;
}

DialogTemplate AboutBox() {
    DialogTemplate d = Dialog(IDD_ABOUTBOX, "About Vesk", "MS Sans Serif", 217, 87);
    DialogItem icon = Item(K::Icon, kNoControlId, "", 11, 17, 20, 20);
    icon.iconId = kAppIcon;
    d.items = {
        icon,
        Item(K::StaticText, kNoControlId, kVeskVersionText, 40, 10, 119, 8, S::NoPrefix),
        Item(K::StaticText, kNoControlId, "Copyright (C) 2026 Orvane Software", 40, 25, 119, 8),
        Item(K::StaticText, kNoControlId, "", 40, 40, 160, 8),
        Item(K::StaticText, kNoControlId,
             "Orvane Software Website:\nhttp://www.orvane.example/\nvesk@orvane.example", 40, 52,
             172, 28),
        Item(K::DefPushButton, kOk, "OK", 178, 7, 32, 14, S::Group | S::TabStop),
    };
    return d;
}

DialogTemplate ArchiveParams() {
    DialogTemplate d =
        Dialog(IDD_ARCHIVE_PARAMS, "Vesk Archive Parameters", "MS Sans Serif", 354, 146);
    // Group starts a set of radio buttons that lasts until the next item with Group, so the order
    // here decides which buttons exclude one another: the three disk sizes form one set, the two
    // cluster choices another. The cluster presets are unsorted, as text order would put "1024
    // Bytes (1K)" before "512 Bytes"; the size units are listed in their sorted order already.
    d.items = {
        Item(K::GroupBox, kNoControlId, "Vesk File Settings", 8, 7, 160, 79),
        Item(K::AutoRadioButton, IDC_DISK_FLOPPY, "1.44M Floppy Disk (1,457,664 Bytes)", 13, 21,
             135, 12, S::Group | S::TabStop),
        Item(K::AutoRadioButton, IDC_DISK_ZIP, "100M Zip Disk ( 100,431,872 Bytes)", 13, 33, 133,
             14, S::TabStop),
        Item(K::AutoRadioButton, IDC_DISK_USER, "User Defined", 13, 49, 57, 9, S::TabStop),
        Item(K::Edit, IDC_SIZE, "", 25, 62, 65, 12, kNumberEdit),
        Item(K::DropDownList, IDC_SIZE_UNIT, "", 95, 62, 67, 49,
             S::Sorted | S::VScroll | S::TabStop, {"Bytes", "Kilobytes (KB)", "Megabytes (MB)"}),
        Item(K::GroupBox, kNoControlId, "Cluster Settings", 173, 7, 115, 79),
        Item(K::AutoRadioButton, IDC_CLUSTER_PREDEFINED, "Predefined", 178, 21, 50, 11,
             S::Group | S::TabStop),
        Item(K::DropDownList, IDC_CLUSTER_PRESET, "", 190, 33, 67, 53, S::VScroll | S::TabStop,
             {"512 Bytes", "1024 Bytes (1K)", "2048 Bytes (2K)", "4096 Bytes (4K)"}),
        Item(K::AutoRadioButton, IDC_CLUSTER_USER, "User Defined", 177, 47, 60, 11, S::TabStop),
        Item(K::Edit, IDC_CLUSTER_SIZE, "", 190, 61, 66, 13, kNumberEdit),
        Item(K::StaticText, kNoControlId, "Bytes", 260, 63, 20, 10),
        Item(K::AutoCheckBox, IDC_PROMPT_EACH_FILE,
             "Prompt After Each File (When Packing to Floppy)", 7, 95, 188, 10, S::TabStop),
        Item(K::AutoCheckBox, IDC_TEXT_FORMAT,
             "Text Vesk Format (.VSK is in Text Format, Uses more bytes)", 7, 106, 207, 11,
             S::TabStop),
        Item(K::AutoCheckBox, IDC_INCLUDE_DESCRIPTION,
             "Include .VSK file (.VSK File and filename.001 are selected size)", 7, 116, 215, 12,
             S::TabStop),
        Item(K::AutoCheckBox, IDC_WRITE_CHECKSUMS, "Write checksum file (.SHA256 beside the .VSK)",
             7, 128, 215, 12, S::TabStop),
        Item(K::DefPushButton, kOk, "OK", 297, 7, 50, 14, S::TabStop),
        Item(K::PushButton, kCancel, "Cancel", 297, 24, 50, 14, S::TabStop),
        Item(K::StaticText, kNoControlId, "Recovery disks:", 228, 130, 52, 8),
        Item(K::Edit, IDC_RECOVERY_DISKS, "", 282, 128, 20, 12, kNumberEdit),
    };
    return d;
}

DialogTemplate NextDisk() {
    DialogTemplate d = Dialog(IDD_NEXT_DISK, "Process Next File", "MS Sans Serif", 266, 66);
    // The last text in the list stands above the first on screen (y 7 against 16), so list order
    // is not reading order. The piece name is read-only and has no TabStop, so the Tab key passes
    // over it.
    d.items = {
        Item(K::StaticText, kNoControlId, "Pathname for Vesk Archive:", 7, 16, 88, 9),
        Item(K::Edit, IDC_NEXT_PIECE_NAME, "", 97, 16, 86, 12, S::ReadOnly | S::AutoHScroll),
        Item(K::Edit, IDC_NEXT_PATH, "", 7, 32, 172, 13, S::Border | S::TabStop | S::AutoHScroll),
        Item(K::PushButton, IDC_NEXT_BROWSE, "...", 184, 33, 13, 11, S::TabStop),
        Item(K::DefPushButton, kOk, "OK", 209, 7, 50, 14, S::TabStop),
        Item(K::PushButton, kCancel, "Cancel", 209, 24, 50, 14, S::TabStop),
        Item(K::StaticText, kNoControlId, "Inset Next Disk or Enter", 7, 7, 85, 8),
        Item(K::PushButton, IDC_NEXT_LOST, "Piece Lost", 209, 41, 50, 14, S::TabStop),
    };
    return d;
}

DialogTemplate Settings() {
    DialogTemplate d = Dialog(IDD_SETTINGS, "Settings", "MS Sans Serif", 221, 68);
    // The memory sizes are unsorted: as text, "16384k" would come between "1024K" and "2048k", and
    // an entry's index would no longer follow its size.
    d.items = {
        Item(K::DefPushButton, kOk, "OK", 164, 7, 50, 14, S::Group | S::TabStop),
        Item(K::PushButton, kCancel, "Cancel", 164, 24, 50, 14, S::TabStop),
        Item(K::StaticText, kNoControlId, "Maximum memory to allocate for program.", 7, 7, 135, 8),
        Item(K::DropDownList, IDC_MEMORY, "", 7, 20, 101, 59, S::VScroll | S::TabStop,
             {"1024K (1 Meg)", "2048k (2 Megs)", "4096k (4 Megs)", "8192k (8 Megs)",
              "16384k (16 Megs)"}),
        Item(K::AutoCheckBox, IDC_SAVE_ON_EXIT, "Save settings on exit", 7, 53, 106, 8, S::TabStop),
        Item(K::AutoCheckBox, IDC_SAVE_WINDOW, "Save window settings", 7, 42, 84, 9, S::TabStop),
    };
    return d;
}

DialogTemplate Folder() {
    DialogTemplate d = Dialog(IDD_FOLDER, "Open", "Helv", 204, 135);
    d.x = 109;
    d.y = 35;
    constexpr unsigned kList = S::Sorted | S::VScroll | S::Border | S::TabStop;
    // The dialog is 204 units wide, and the file name, file list and file type controls start at
    // 267, past its right edge: they are there for the dialog code to find, while the user is left
    // with the folder and drive lists. A drop-down list's height includes its opened part, so the
    // drives list (114 + 68) may exceed the dialog's height of 135.
    d.items = {
        Item(K::StaticText, IDC_FOLDER_NAME_LABEL, "File &Name:", 267, 0, 76, 10, S::Group),
        Item(K::Edit, IDC_FOLDER_NAME, "", 267, 10, 90, 12,
             S::Border | S::AutoHScroll | S::TabStop),
        Item(K::ListBox, IDC_FOLDER_FILES, "", 267, 26, 90, 68, kList),
        Item(K::StaticText, kNoControlId, "&Directories:", 7, 6, 92, 9, S::Group),
        Item(K::StaticText, IDC_FOLDER_PATH, "", 7, 18, 128, 9, S::NoPrefix),
        Item(K::ListBox, IDC_FOLDER_DIRECTORIES, "", 7, 32, 127, 68, kList),
        Item(K::StaticText, IDC_FOLDER_TYPE_LABEL, "List Files of &Type:", 267, 98, 90, 9,
             S::Group),
        Item(K::DropDownList, IDC_FOLDER_TYPES, "", 267, 108, 90, 36, S::VScroll | S::TabStop),
        Item(K::StaticText, IDC_FOLDER_DRIVES_LABEL, "Dri&ves:", 7, 104, 92, 9, S::Group),
        Item(K::DropDownList, IDC_FOLDER_DRIVES, "", 7, 114, 127, 68,
             S::Sorted | S::VScroll | S::TabStop),
        Item(K::DefPushButton, kOk, "OK", 145, 6, 50, 14, S::Group | S::TabStop),
        Item(K::PushButton, kCancel, "Cancel", 145, 24, 50, 14, S::Group | S::TabStop),
        Item(K::PushButton, IDC_FOLDER_HELP, "&Help", 145, 46, 50, 14, S::Group | S::TabStop),
        Item(K::AutoCheckBox, IDC_FOLDER_READ_ONLY, "&Read Only", 145, 68, 50, 12,
             S::Group | S::TabStop),
    };
    return d;
}

} // namespace

std::vector<DialogTemplate> VeskDialogTemplates() {
    return {AboutBox(), ArchiveParams(), NextDisk(), Settings(), Folder()};
}

void RegisterVeskDialogTemplates() {
    // The returned vector is a temporary that lives until the loop ends and has no other user, so
    // its templates can be moved out instead of copied.
    for (DialogTemplate& dialog : VeskDialogTemplates()) {
        RegisterDialogTemplate(std::move(dialog));
    }
}
