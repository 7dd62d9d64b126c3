/*
 * Makes the main frame a window of the system and turns what the system sends it into the frame's
 * own work. FrameProc finds the frame object behind the handle and passes each message to
 * WindowProc, which issues commands, refreshes menu items, shows prompts, lays out the children or
 * handles closing. CreateFrameWindow has to make the window before it loads the menu, because the
 * menu is attached to the handle. Layout looks the bars up afresh on each pass and gives the views
 * what room is left. A close request ends in HandleCloseRequest whether it was posted, sent or
 * came from the caption.
 */
#include "framework/FrameWnd.h"

#include "framework/CommandStrings.h"
#include "framework/ControlBar.h"
#include "framework/ResourceTable.h"
#include "framework/StatusBar.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

#include <algorithm>

namespace win32 {

// The frame class's window procedure: the frame object is handed in at
// creation and takes every message from then on.
LRESULT CALLBACK FrameProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // lpCreateParams is the object CreateFrameWindow passed as the last argument of
    // CreateWindowExW. Attaching it here, before the lookup below, lets the frame handle this
    // message and the later ones that arrive while CreateWindowExW is still running.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* frame = static_cast<CFrameWnd*>(create->lpCreateParams);
        frame->Attach(hWnd, true);
    }
    // The lookup gives null for a message that comes before WM_NCCREATE, such as WM_GETMINMAXINFO,
    // and the system's default handling then answers it.
    auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hWnd));
    if (frame != nullptr) {
        return frame->WindowProc(message, wParam, lParam);
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

} // namespace win32

void CFrameWnd::FreeFrameResources() {
    // The handle is cleared after the table is destroyed, so a second call does nothing.
    if (m_hAccel != nullptr) {
        DestroyAcceleratorTable(static_cast<HACCEL>(m_hAccel));
        m_hAccel = nullptr;
    }
}

BOOL CFrameWnd::CreateFrameWindow(UINT nIDResource, CREATESTRUCT& cs) {
    win32::RegisterClasses();
    // FWS_ADDTOTITLE is the frame's own; the system sees only window styles.
    const DWORD windowStyle = (cs.style & 0xFFFF0000u) | WS_CLIPCHILDREN;
    // CW_USEDEFAULT is negative as an int, so std::max would turn it into 1; it is passed through
    // untouched. Other sizes are raised to at least 1.
    HWND hWnd =
        CreateWindowExW(0, win32::kFrameClass, win32::Wide(cs.lpszName).c_str(), windowStyle, cs.x,
                        cs.y, cs.cx == CW_USEDEFAULT ? CW_USEDEFAULT : std::max(1, cs.cx),
                        cs.cy == CW_USEDEFAULT ? CW_USEDEFAULT : std::max(1, cs.cy), nullptr,
                        nullptr, win32::Instance(), this);
    if (hWnd == nullptr) {
        return FALSE;
    }
    // The first image serves as the small icon and the last as the big one, so the order of the
    // resource's images matters. With a single image both are the same.
    if (const IconResource* icon = CResourceTable::Get().FindIcon(nIDResource);
        icon != nullptr && !icon->images.empty()) {
        SendMessageW(hWnd, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(win32::IconFromXpm(icon->images.front())));
        SendMessageW(hWnd, WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(win32::IconFromXpm(icon->images.back())));
    }
    LoadMenu(nIDResource);
    LoadAccelerators(nIDResource);
    return TRUE;
}

void CFrameWnd::PlaceFrameWindow(const CREATESTRUCT&) {
    RecalcLayout();
}

// RecalcLayout puts the view between the bars.
void CFrameWnd::PlaceView(CView&) {}

bool CFrameWnd::IsBarShown(const CControlBar& bar) const {
    return bar.IsWindowVisible();
}

void CFrameWnd::ConnectCommandUI(CCmdUI& ui) const {
    ui.m_hFrame = GetSafeHwnd();
}

// The check holds the handle as it is now and compares it both ways: the system can give an old
// handle's value to a new window, so IsWindow alone could answer for a stranger. The captured
// pointer is only compared, not followed.
std::function<bool()> CFrameWnd::WindowAliveCheck() const {
    return [this, hWnd = GetSafeHwnd()] {
        return ::IsWindow(hWnd) && FromHandlePermanent(hWnd) == this;
    };
}

// Posting returns at once; the close is handled when the message loop reaches it, after the caller
// has finished.
void CFrameWnd::CloseFromQueue() {
    PostMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CFrameWnd::HandleCloseRequest() {
    if (AcceptCloseRequest()) {
        // The window goes; the object stays with its template until the program ends.
        ::DestroyWindow(GetSafeHwnd());
    }
}

// WM_CLOSE goes through the window procedure and so to HandleCloseRequest before this returns.
// Without a window it is dropped with 0.
LRESULT CFrameWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (HWND hWnd = GetSafeHwnd()) {
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    return CWnd::SendMessage(message, wParam, lParam);
}

// A case that returns keeps the message from the system's default handling; a case that breaks
// lets the default follow.
LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = GetSafeHwnd();
    switch (message) {
    case WM_COMMAND:
        // Menu items and accelerators (no control), and the toolbar's buttons.
        if (lParam == 0 || reinterpret_cast<HWND>(lParam) ==
                               ::GetDlgItem(hWnd, static_cast<int>(AFX_IDW_TOOLBAR))) {
            // The low word is the command. The high word tells the source (1 for an accelerator, 0
            // for a menu item) and is left out.
            SendCommand(LOWORD(wParam));
            return 0;
        }
        break;
    // This arrives before the popup is shown, so its items are brought up to date in time.
    // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu; neither is a
    // command.
    case WM_INITMENUPOPUP: {
        auto menu = reinterpret_cast<HMENU>(wParam);
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            const UINT id = GetMenuItemID(menu, i);
            if (id != 0 && id != static_cast<UINT>(-1)) {
                UpdateCommand(id);
            }
        }
        return 0;
    }
    case WM_MENUSELECT:
        // The system reports a closed menu as flags of 0xFFFF with a null menu handle. This must
        // be tested first, since 0xFFFF also contains the popup and separator bits.
        if (HIWORD(wParam) == 0xFFFF && lParam == 0) {
            EndPrompt(); // the menu closed
        } else if ((HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)) == 0) {
            HandleStatusTip(CommandStrings::Load(LOWORD(wParam)).prompt);
        }
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TTN_GETDISPINFOW) {
            // The toolbar's buttons show the tooltip part of their command's
            // string when the bar has CBRS_TOOLTIPS.
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // The tooltip reads the text after this call has returned, so the buffer has to
            // outlive it. The next request overwrites it.
            static std::wstring tip;
            CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
            tip = bar != nullptr && (bar->GetBarStyle() & CBRS_TOOLTIPS)
                      ? win32::Wide(CommandStrings::Load(static_cast<UINT>(header->idFrom)).tooltip)
                      : std::wstring();
            info->lpszText = tip.data();
            return 0;
        }
        // The result tells the list which drawing stages to report next and whether to draw the
        // cell itself, so it has to be returned as it is.
        if (header->code == NM_CUSTOMDRAW && win32::IsListView(header->hwndFrom)) {
            return win32::DrawListText(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        }
        if (header->code == TBN_HOTITEMCHANGE) {
            CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
            if (bar != nullptr && (bar->GetBarStyle() & CBRS_FLYBY)) {
                auto* hot = reinterpret_cast<NMTBHOTITEM*>(lParam);
                // Moving from one button straight to another comes without HICF_LEAVING, and the
                // new button's prompt replaces the old one.
                if (hot->dwFlags & HICF_LEAVING) {
                    EndPrompt();
                } else {
                    HandleStatusTip(CommandStrings::Load(static_cast<UINT>(hot->idNew)).prompt);
                }
            }
            return 0;
        }
        break;
    }
    case WM_SIZE:
        // The children are placed first, so OnSize runs with the bars and views already at their
        // new sizes.
        RecalcLayout();
        OnSize(SIZE_RESTORED, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        // The frame passes the keyboard focus on to the active view; without one that has a
        // window, it keeps the focus.
        if (m_pActiveView != nullptr && m_pActiveView->GetSafeHwnd() != nullptr) {
            ::SetFocus(m_pActiveView->GetSafeHwnd());
        }
        return 0;
    case WM_ACTIVATE:
    case WM_LBUTTONUP:
    case WM_KEYUP:
        if (CWinApp* app = AfxGetApp()) {
            app->ScheduleIdle();
        }
        break;
    // The default handling would destroy the window even after a refusal, so this message must not
    // reach it.
    case WM_CLOSE:
        HandleCloseRequest();
        return 0;
    case WM_DESTROY:
        // Only the application's main window ends the message loop; another frame can go while the
        // program runs on.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
            PostQuitMessage(0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 stands for no particular show command and becomes SW_SHOW.
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    if (HWND hWnd = GetSafeHwnd()) {
        SetForegroundWindow(hWnd);
    }
}

// The bars stay at the edges their styles name.
void CFrameWnd::EnableDocking(DWORD) {}

void CFrameWnd::DockControlBar(CControlBar*) {
    RecalcLayout();
}

// The toolbar along the top, the status bar along the bottom, the view in between.
void CFrameWnd::RecalcLayout() {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(hWnd, &client);
    int top = 0;
    int bottom = client.bottom;
    if (CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
        bar != nullptr && bar->IsWindowVisible()) {
        // The toolbar sets its own height first, so the rectangle read next is current. That
        // rectangle is in screen coordinates, and only its height is used.
        SendMessageW(bar->GetSafeHwnd(), TB_AUTOSIZE, 0, 0);
        RECT r{};
        ::GetWindowRect(bar->GetSafeHwnd(), &r);
        top = r.bottom - r.top;
    }
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
        bar != nullptr && bar->IsWindowVisible()) {
        // A status bar answers WM_SIZE by moving itself to the bottom of its parent, whatever size
        // is sent. Its panes are laid out after that, when its width is final.
        SendMessageW(bar->GetSafeHwnd(), WM_SIZE, 0, 0);
        if (auto* status = dynamic_cast<CStatusBar*>(bar)) {
            status->LayoutPanes();
        }
        RECT r{};
        ::GetWindowRect(bar->GetSafeHwnd(), &r);
        bottom -= r.bottom - r.top;
    }
    // With a client height of 600, a toolbar of 28 and a status bar of 20, top is 28 and bottom
    // 580, so a view gets 552. A frame too short for its bars gives a height of 0, not a negative
    // one.
    for (auto& view : m_views) {
        if (HWND viewWnd = view->GetSafeHwnd()) {
            ::MoveWindow(viewWnd, 0, top, client.right, std::max(0, bottom - top), TRUE);
        }
    }
}

void CFrameWnd::RepaintNow() {
    if (HWND hWnd = GetSafeHwnd()) {
        // RDW_UPDATENOW paints before the call returns, without waiting for the message loop.
        RedrawWindow(hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
    const MenuResource* res = CResourceTable::Get().FindMenu(nIDResource);
    HWND hWnd = GetSafeHwnd();
    if (res == nullptr || hWnd == nullptr) {
        return;
    }
    HMENU bar = CreateMenu();
    for (const PopupMenuResource& popup : res->popups) {
        HMENU menu = CreatePopupMenu();
        for (const MenuItemResource& item : popup.items) {
            if (item.IsSeparator()) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // The text keeps its tab and key text: shown, not bound.
            AppendMenuW(menu, MF_STRING, item.id, win32::Wide(item.text).c_str());
            AddCommandId(item.id);
        }
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                    win32::Wide(popup.text).c_str());
    }
    // Once set, the menu bar belongs to the window and is destroyed with it, along with the popups
    // appended to it.
    SetMenu(hWnd, bar);
}

// F10 opens the menu bar as the system does it.
void CFrameWnd::OpenMenuBar() {}

void CFrameWnd::LoadAccelerators(UINT nIDResource) {
    const AcceleratorTable* table = CResourceTable::Get().FindAccelerators(nIDResource);
    if (table == nullptr || table->empty()) {
        return;
    }
    std::vector<ACCEL> entries;
    for (const AcceleratorEntry& entry : *table) {
        // The flags and keys have the system's own values.
        entries.push_back(ACCEL{entry.fVirt, entry.key, static_cast<WORD>(entry.cmd)});
    }
    // The system copies the entries, so the vector may go. The table itself lives until
    // FreeFrameResources destroys it.
    m_hAccel = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}
