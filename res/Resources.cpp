/*
 * Puts the program's texts, menu, shortcuts, toolbar, bitmap and icons into the framework's one
 * shared resource table, then has the dialog templates registered. RegisterVeskResources drives
 * it: AddStrings writes into the table, while MainMenu and MainAccelerators only build values for
 * it to add. The command ids are the link between the parts, so that a menu item, a toolbar button
 * and a key with one id raise the same command and share its text.
 */
#include "res/Resources.h"

#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

#include "framework/ResourceTable.h"

#include "icons/vesk16.xpm"
#include "icons/vesk32.xpm"
#include "icons/vskdoc16.xpm"
#include "icons/vskdoc32.xpm"
#include "toolbar.xpm"

#include <string>

namespace {

// The document template string: window title, document name (empty: new
// documents are untitled), File New name, filter name, filter extension,
// desktop file type id and name.
const char* const kDocTemplate =
    "Vesk\n\nVesk\nVesk Archives (*.vsk)\n.vsk\nVesk.Document\nVesk Archive";

// A command's text has two parts split by a line break: the status-bar prompt before it and the
// toolbar tip after it. Settings leaves the second part empty.
void AddStrings(CResourceTable& table) {
    table.AddString(ID_FILE_NEW, "Create a new Vesk Archive\nNew");
    table.AddString(ID_FILE_OPEN, "Open an existing Vesk Archive\nOpen");
    table.AddString(ID_FILE_UNPACK, "Unpack Vesk Archive\nUnpack");
    table.AddString(ID_APP_EXIT, "Quit application\nExit");
    table.AddString(ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar");
    table.AddString(ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar");
    table.AddString(ID_OPTIONS_SETTINGS, "Change options...\n");
    table.AddString(ID_OPTIONS_RESET_REGISTRY,
                    "This will reset ant registry settings back to defaults.");
    table.AddString(ID_APP_ABOUT, "Display program information about Vesk\nAbout");

    // Blank, since the progress bar fills this pane instead of words.
    table.AddString(ID_INDICATOR_PROGRESS, std::string(40, ' '));
    table.AddString(IDR_MAINFRAME, kDocTemplate);
    table.AddString(IDR_VESKTYPE, kDocTemplate);
    table.AddString(AFX_IDS_APP_TITLE, "Vesk");
    table.AddString(AFX_IDS_IDLEMESSAGE, "Ready");

    table.AddString(AFX_IDS_SCSIZE, "Change the window size");
    table.AddString(AFX_IDS_SCMOVE, "Change the window position");
    table.AddString(AFX_IDS_SCMINIMIZE, "Reduce the window to an icon");
    table.AddString(AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size");
    table.AddString(AFX_IDS_SCNEXTWINDOW, "Switch to the next document window");
    table.AddString(AFX_IDS_SCPREVWINDOW, "Switch to the previous document window");
    table.AddString(AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents");
    table.AddString(AFX_IDS_SCRESTORE, "Restore the window to normal size");
    table.AddString(AFX_IDS_SCTASKLIST, "Activate Task List");
}

MenuResource MainMenu() {
    // An item with nothing filled in serves as the dividing line.
    const MenuItemResource separator{};
    return MenuResource{{
        {"&File",
         {{ID_FILE_NEW, "&New Vesk...\tCtrl+N"},
          {ID_FILE_OPEN, "&Open Vesk...\tCtrl+O"},
          separator,
          {ID_FILE_UNPACK, "&Unpack Vesk\tCtrl+U"},
          separator,
          {ID_APP_EXIT, "E&xit"}}},
        {"&View", {{ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"}}},
        {"&Options",
         {{ID_OPTIONS_SETTINGS, "&Settings..."},
          separator,
          {ID_OPTIONS_RESET_REGISTRY, "&Reset Registry Settings\tCtrl-F12"}}},
        {"&Help", {{ID_APP_ABOUT, "&About Vesk..."}}},
    }};
}

AcceleratorTable MainAccelerators() {
    // With FVIRTKEY a letter is a virtual-key code, which equals the capital: 'C' is 0x43, while a
    // small 'c' (0x63) would be number-pad 3. The modifiers must match exactly, so F6 and Shift+F6
    // can be two commands.
    constexpr BYTE ctrl = FVIRTKEY | FNOINVERT | FCONTROL;
    constexpr BYTE shift = FVIRTKEY | FNOINVERT | FSHIFT;
    constexpr BYTE alt = FVIRTKEY | FNOINVERT | FALT;
    constexpr BYTE plain = FVIRTKEY | FNOINVERT;
    return {
        {ctrl, 'C', ID_EDIT_COPY},       {ctrl, 'N', ID_FILE_NEW},
        {ctrl, 'O', ID_FILE_OPEN},       {ctrl, 'S', ID_FILE_SAVE},
        {ctrl, 'V', ID_EDIT_PASTE},      {alt, VK_BACK, ID_EDIT_UNDO},
        {shift, VK_DELETE, ID_EDIT_CUT}, {ctrl, VK_F12, ID_OPTIONS_RESET_REGISTRY},
        {plain, VK_F6, ID_NEXT_PANE},    {shift, VK_F6, ID_PREV_PANE},
        {ctrl, VK_INSERT, ID_EDIT_COPY}, {shift, VK_INSERT, ID_EDIT_PASTE},
        {ctrl, 'X', ID_EDIT_CUT},        {ctrl, 'Z', ID_EDIT_UNDO},
    };
}

} // namespace

void RegisterVeskResources() {
    CResourceTable& table = CResourceTable::Get();
    AddStrings(table);
    table.AddMenu(IDR_MAINFRAME, MainMenu());
    table.AddAccelerators(IDR_MAINFRAME, MainAccelerators());
    table.AddToolBar(IDR_MAINFRAME,
                     ToolBarResource{40, 40, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_UNPACK}});
    table.AddBitmap(IDR_MAINFRAME, kToolBarXpm);
    // The about box shows this icon too, by the same number, 128.
    table.AddIcon(IDR_MAINFRAME, IconResource{{kAppIcon16Xpm, kAppIcon32Xpm}});
    // 129 is also IDR_VESKTYPE's number, but that one names a string and this one an icon, so the
    // two do not collide.
    table.AddIcon(IDI_DOCUMENT, IconResource{{kDocIcon16Xpm, kDocIcon32Xpm}});
    RegisterVeskDialogTemplates();
}
