#pragma once

#include <string>
#include <vector>

// A dialog described as data: the dialog's own font, size and caption, and its
// controls in template order (which is also the tab order). Positions and sizes
// are in dialog units; CDialog turns them into pixels from the dialog's font.

enum class DialogItemKind {
    StaticText,
    Edit,
    PushButton,
    DefPushButton,
    AutoRadioButton,
    AutoCheckBox,
    GroupBox,
    DropDownList, // a combo box whose list is the only way to choose
    ListBox,
    Icon, // the text holds nothing; iconId names the picture
};

// Styles of one control. Each flag is meaningful only for the kinds named.
namespace ItemStyle {
enum : unsigned {
    None = 0,
    Group = 1u << 0,       // any: starts a group that runs to the next control with this flag
    TabStop = 1u << 1,     // any: the Tab key stops here
    Hidden = 1u << 2,      // any: created invisible
    Disabled = 1u << 3,    // any: created disabled
    Border = 1u << 4,      // edit, list box: drawn with a frame
    ReadOnly = 1u << 5,    // edit: the user cannot change the text
    Digits = 1u << 6,      // edit: typing accepts digits only
    RightAlign = 1u << 7,  // edit, static text: text sits at the right edge
    AutoHScroll = 1u << 8, // edit: the text scrolls past the right edge
    VScroll = 1u << 9,     // combo list, list box: a vertical scroll bar when needed
    Sorted = 1u << 10,     // combo, list box: strings are kept in sorted order
    NoPrefix = 1u << 11,   // static text: '&' is shown as it is, not as a mnemonic
};
}

// Window styles of the dialog itself, with the values the resource compiler writes.
namespace DialogStyle {
enum : unsigned {
    SetFont = 0x00000040,
    ModalFrame = 0x00000080,
    SysMenu = 0x00080000,
    Caption = 0x00C00000,
    Popup = 0x80000000,
    // A modal popup with caption and system menu in its own font.
    StandardModal = Popup | Caption | SysMenu | ModalFrame | SetFont,
};
}

// The identifier of a control that the program never addresses.
inline constexpr int kNoControlId = -1;

struct DialogItem {
    DialogItemKind kind = DialogItemKind::StaticText;
    int id = kNoControlId;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units; a combo's height includes its list
    unsigned style = ItemStyle::None;
    std::vector<std::string> initItems; // combo boxes: strings added when the dialog opens
    int iconId = 0;                     // icons: the icon resource shown
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName;
    int fontPointSize = 8;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units; x and y are relative to the owner
    unsigned style = DialogStyle::StandardModal;
    std::vector<DialogItem> items;

    // The control with this identifier, or nullptr.
    const DialogItem* FindItem(int itemId) const {
        for (const DialogItem& item : items) {
            if (item.id == itemId) {
                return &item;
            }
        }
        return nullptr;
    }
};

// Templates are looked up by number. The program registers its own at start-up;
// registering a number again replaces the earlier template.
void RegisterDialogTemplate(DialogTemplate dialogTemplate);
// The template with this number, or nullptr when none is registered.
const DialogTemplate* FindDialogTemplate(int templateId);
