// The yardstick for vesk.exe's start in bench/windows-start.sh: a plain
// Windows API window with the parts Vesk's has (its menus and accelerators,
// the toolbar of three 40 by 40 buttons cut from the same bitmap, the list
// view with its two columns, the status bar with its message pane and its
// indicator pane), built with the same compiler, options and manifest, and
// shown and painted as vesk.exe's is. It runs until it is closed.
#include "res/toolbar.xpm"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The menus, the toolbar buttons and the accelerators share these ids, so one command has one
// number wherever it is given. Only kExit is acted on in FrameProc. kToolbarItem and kStatusItem
// serve twice, as View menu items and as the child window ids of the two bars.
enum : UINT {
    kNew = 57600,
    kOpen = 57601,
    kUnpack = 32772,
    kExit = 57665,
    kToolbarItem = 59392,
    kStatusItem = 59393,
    kSettings = 32782,
    kReset = 32784,
    kAbout = 57664,
};

// Null until the matching Make function has run; Layout relies on that to tell whether the frame
// is complete.
HWND g_toolbar = nullptr;
HWND g_list = nullptr;
HWND g_status = nullptr;

// The toolbar's bitmap from its XPM text: one character a pixel, a colour a
// line of the header.
HBITMAP ToolbarBitmap(int& width, int& height) {
    int colours = 0;
    int perPixel = 0;
    // The first XPM string holds width, height, number of colours and characters per pixel. The
    // code below takes one character per pixel whatever the last number says.
    std::sscanf(kToolBarXpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel);
    std::map<char, COLORREF> palette;
    for (int i = 1; i <= colours; ++i) {
        const char* line = kToolBarXpm[i];
        const char* hash = std::strchr(line, '#');
        // A colour line without a # value gets 0xC0C0C0, the same grey that MakeToolbar masks out,
        // so its pixels become transparent.
        const unsigned long rgb = hash != nullptr ? std::strtoul(hash + 1, nullptr, 16) : 0xC0C0C0;
        // XPM writes red first, while a COLORREF keeps red in its low byte: FF8000 is split into
        // FF, 80 and 00 and stored as 0x000080FF.
        palette[line[0]] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 of the XPM is also the first row in
    // memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // The pixel rows follow the header string and the colour lines: with 16 colours, row 0 is
        // string 17.
        const char* row = kToolBarXpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const COLORREF c = palette[row[x]];
            // A 32-bit DIB pixel has blue in its low byte, so the order is turned round again:
            // 0x000080FF is written as 0x00FF8000. At four bytes a pixel the rows need no padding,
            // and y * width + x is enough.
            pixels[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    return bitmap;
}

// The popups belong to the bar once appended, and the bar to the frame it is given to, so they are
// destroyed with the window. Text after a tab is only shown; the keys themselves come from
// Accelerators.
HMENU Menus() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kNew, L"&New Vesk...\tCtrl+N");
    AppendMenuW(file, MF_STRING, kOpen, L"&Open Vesk...\tCtrl+O");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    // Greyed to match the third toolbar button, which MakeToolbar leaves disabled.
    AppendMenuW(file, MF_STRING | MF_GRAYED, kUnpack, L"&Unpack Vesk\tCtrl+U");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kExit, L"E&xit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING | MF_CHECKED, kToolbarItem, L"&Toolbar");
    AppendMenuW(view, MF_STRING | MF_CHECKED, kStatusItem, L"&Status Bar");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    HMENU options = CreatePopupMenu();
    AppendMenuW(options, MF_STRING, kSettings, L"&Settings...");
    AppendMenuW(options, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(options, MF_STRING, kReset, L"&Reset Registry Settings\tCtrl-F12");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(options), L"&Options");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, kAbout, L"&About Vesk...");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

HACCEL Accelerators() {
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'N', kNew},
        {FVIRTKEY | FCONTROL, 'O', kOpen},
        {FVIRTKEY | FCONTROL, VK_F12, kReset},
    };
    // The count must be kept equal to the number of entries above.
    return CreateAcceleratorTableW(entries, 3);
}

void MakeToolbar(HWND frame, HINSTANCE instance) {
    g_toolbar =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0,
                        0, frame, reinterpret_cast<HMENU>(kToolbarItem), instance, nullptr);
    // The toolbar has to know the structure's size before any button is added.
    SendMessageW(g_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    int width = 0;
    int height = 0;
    HBITMAP bitmap = ToolbarBitmap(width, height);
    HIMAGELIST images = ImageList_Create(40, 40, ILC_COLOR24 | ILC_MASK, 0, 4);
    // The bitmap is cut into images 40 pixels wide, so one 120 wide gives images 0 to 2, the
    // indices the buttons use. The list keeps its own copy, which is why the bitmap can be deleted
    // next.
    ImageList_AddMasked(images, bitmap, RGB(0xC0, 0xC0, 0xC0));
    DeleteObject(bitmap);
    SendMessageW(g_toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[3] = {};
    const UINT ids[3] = {kNew, kOpen, kUnpack};
    for (int i = 0; i < 3; ++i) {
        buttons[i].iBitmap = i;
        buttons[i].idCommand = static_cast<int>(ids[i]);
        // State 0 lacks TBSTATE_ENABLED, so the third button, Unpack, is drawn disabled.
        buttons[i].fsState = i == 2 ? 0 : TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    SendMessageW(g_toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    SendMessageW(g_toolbar, TB_AUTOSIZE, 0, 0);
}

void MakeList(HWND frame, HINSTANCE instance) {
    // Created with no size; Layout gives the list its place once both bars exist.
    g_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0,
                             frame, reinterpret_cast<HMENU>(59648), instance, nullptr);
    const wchar_t* names[2] = {L"Filename", L"Description"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = 200;
        column.pszText = const_cast<wchar_t*>(names[i]);
        column.iSubItem = i;
        SendMessageW(g_list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

void MakeStatusBar(HWND frame, HINSTANCE instance) {
    g_status =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0,
                        0, frame, reinterpret_cast<HMENU>(kStatusItem), instance, nullptr);
    // The indicator pane is as wide as forty spaces in the bar's font.
    HDC dc = GetDC(g_status);
    // A control that was never given a font answers null here, hence the fallback. The font must
    // be selected before measuring, as a fresh DC doesn't carry the control's font.
    auto font = reinterpret_cast<HFONT>(SendMessageW(g_status, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring blank(40, L' ');
    SIZE size{};
    GetTextExtentPoint32W(dc, blank.c_str(), static_cast<int>(blank.size()), &size);
    // The old font goes back in before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(g_status, dc);
    RECT client{};
    GetClientRect(frame, &client);
    // These are the right edges of the panes, and -1 stretches the last one to the bar's end. With
    // a client width of 414 and blanks 160 wide, the first pane ends at 414 - 160 - 8 = 246.
    int edges[2] = {client.right - size.cx - 8, -1};
    SendMessageW(g_status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    SendMessageW(g_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Ready"));
    SendMessageW(g_status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(blank.c_str()));
}

void Layout(HWND frame) {
    // WM_SIZE can reach the frame while its children are still being made; until all three exist
    // there is nothing to arrange.
    if (g_toolbar == nullptr || g_list == nullptr || g_status == nullptr) {
        return;
    }
    // Both bars place themselves on these messages, so they must be sent before the bars are
    // measured below.
    SendMessageW(g_toolbar, TB_AUTOSIZE, 0, 0);
    SendMessageW(g_status, WM_SIZE, 0, 0);
    RECT client{}, tool{}, status{};
    GetClientRect(frame, &client);
    GetWindowRect(g_toolbar, &tool);
    GetWindowRect(g_status, &status);
    // The window rectangles are in screen coordinates, so only their heights are used. With a
    // client height of 300, a toolbar of 46 and a status bar of 23, the list starts at 46 and is
    // 231 high.
    const int top = tool.bottom - tool.top;
    const int bottom = client.bottom - (status.bottom - status.top);
    MoveWindow(g_list, 0, top, client.right, bottom - top, TRUE);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout(window);
        return 0;
    case WM_COMMAND:
        // The low word holds the command id whether a menu, a button or a key sent it. Every other
        // command is accepted and does nothing.
        if (LOWORD(wParam) == kExit) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        // Closing the window also ends here, as the default handling of WM_CLOSE destroys it. The
        // quit message then ends the loop in WinMain.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Has to come before the first window is created, as the process's DPI mode must be settled by
    // then.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof(frameClass);
    frameClass.lpfnWndProc = &FrameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // A system colour index plus one stands in for a brush here, and nothing has to be freed.
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = L"SamePartsFrame";
    RegisterClassExW(&frameClass);
    // Without WS_VISIBLE the frame stays hidden while its parts are added and laid out, so it
    // first appears complete.
    HWND frame = CreateWindowExW(0, L"SamePartsFrame", L"Untitled - Vesk", WS_OVERLAPPEDWINDOW, 297,
                                 194, 430, 350, nullptr, Menus(), instance, nullptr);
    if (frame == nullptr) {
        return 1;
    }
    MakeToolbar(frame, instance);
    MakeStatusBar(frame, instance);
    MakeList(frame, instance);
    Layout(frame);
    HACCEL accelerators = Accelerators();
    ShowWindow(frame, SW_SHOW);
    // Paints at once instead of waiting until the message queue is empty.
    UpdateWindow(frame);
    MSG msg;
    // GetMessageW gives 0 for the quit message and -1 for an error; comparing with > 0 ends the
    // loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A key that matches an accelerator has already been sent as WM_COMMAND, so it must not be
        // dispatched again as a key press.
        if (!TranslateAcceleratorW(frame, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}
