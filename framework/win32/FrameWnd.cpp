#include "framework/FrameWnd.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/CommandStrings.h"
#include "framework/ControlBar.h"
#include "framework/Document.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"
#include "framework/StatusBar.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include "platform/FileError.h"

#include "framework/win32/Win32.h"

#include <algorithm>

namespace win32 {

// The frame class's window procedure: the frame object is handed in at
// creation and takes every message from then on.
LRESULT CALLBACK FrameProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* frame = static_cast<CFrameWnd*>(create->lpCreateParams);
        frame->Attach(hWnd, true);
    }
    auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hWnd));
    if (frame != nullptr) {
        return frame->WindowProc(message, wParam, lParam);
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

} // namespace win32

CFrameWnd::CFrameWnd() {
    OnCommand(afx::kViewToolBarCommand, this, &CFrameWnd::OnViewToolBar);
    OnCommand(afx::kViewStatusBarCommand, this, &CFrameWnd::OnViewStatusBar);
    OnUpdateCommand(afx::kViewToolBarCommand,
                    [this](CCmdUI* ui) { OnUpdateControlBarMenu(AFX_IDW_TOOLBAR, ui); });
    OnUpdateCommand(afx::kViewStatusBarCommand,
                    [this](CCmdUI* ui) { OnUpdateControlBarMenu(AFX_IDW_STATUS_BAR, ui); });
}

CFrameWnd::~CFrameWnd() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
    m_pActiveView = nullptr;
    m_views.clear();
    for (CControlBar* bar : m_bars) {
        bar->Detach();
    }
    if (m_hAccel != nullptr) {
        DestroyAcceleratorTable(static_cast<HACCEL>(m_hAccel));
    }
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd*, CCreateContext* pContext) {
    win32::RegisterClasses();
    const std::string resource = CResourceTable::Get().LoadString(nIDResource);
    m_strTitle = resource.substr(0, resource.find('\n'));
    if (m_strTitle.empty()) {
        m_strTitle = AfxGetAppTitle();
    }
    CREATESTRUCT cs;
    cs.style = dwDefaultStyle;
    cs.lpszName = m_strTitle;
    if (!PreCreateWindow(cs)) {
        return FALSE;
    }
    m_dwStyle = cs.style;
    // FWS_ADDTOTITLE is the frame's own; the system sees only window styles.
    const DWORD windowStyle = (cs.style & 0xFFFF0000u) | WS_CLIPCHILDREN;
    HWND hWnd =
        CreateWindowExW(0, win32::kFrameClass, win32::Wide(cs.lpszName).c_str(), windowStyle, cs.x,
                        cs.y, cs.cx == CW_USEDEFAULT ? CW_USEDEFAULT : std::max(1, cs.cx),
                        cs.cy == CW_USEDEFAULT ? CW_USEDEFAULT : std::max(1, cs.cy), nullptr,
                        nullptr, win32::Instance(), this);
    if (hWnd == nullptr) {
        return FALSE;
    }
    if (const IconResource* icon = CResourceTable::Get().FindIcon(nIDResource);
        icon != nullptr && !icon->images.empty()) {
        SendMessageW(hWnd, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(win32::IconFromXpm(icon->images.front())));
        SendMessageW(hWnd, WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(win32::IconFromXpm(icon->images.back())));
    }
    LoadMenu(nIDResource);
    LoadAccelerators(nIDResource);
    m_pContext = pContext;
    const int created = OnCreate(&cs);
    m_pContext = nullptr;
    if (created == -1) {
        m_views.clear();
        DestroyWindow();
        return FALSE;
    }
    RecalcLayout();
    SetMessageText(afx::kIdleMessageString);
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    return OnCreateClient(lpCreateStruct, m_pContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext == nullptr || !pContext->m_pNewViewClass) {
        return TRUE;
    }
    std::unique_ptr<CView> view = pContext->m_pNewViewClass();
    if (!view) {
        return FALSE;
    }
    view->SetDocument(pContext->m_pCurrentDoc);
    if (!view->Create(this, AFX_IDW_PANE_FIRST)) {
        return FALSE;
    }
    if (m_pActiveView == nullptr) {
        m_pActiveView = view.get();
    }
    m_views.push_back(std::move(view));
    return TRUE;
}

void CFrameWnd::OnSize(UINT, int, int) {}

void CFrameWnd::OnClose() {
    if (CDocument* doc = GetActiveDocument()) {
        doc->OnCloseDocument();
    }
    m_bCloseAccepted = true;
}

const std::string& CFrameWnd::StopQuestionText() {
    static const std::string text = "A copy is in progress. Stop it?\nThe file being written is "
                                    "removed; files already complete stay.";
    return text;
}

void CFrameWnd::AskToStopStep() {
    if (m_bAskingToStop || m_bCloseAfterCommand) {
        return; // asked already; the answer stands
    }
    m_bAskingToStop = true;
    const int answer = AfxMessageBox(StopQuestionText(), MB_YESNO | MB_ICONQUESTION);
    m_bAskingToStop = false;
    if (answer != IDYES) {
        return;
    }
    CBackgroundStep::RequestStop();
    m_bCloseAfterCommand = true;
    // Once the command has unwound, the frame closes as at any close request.
    CModalState::RunWhenInactive([this, hWnd = GetSafeHwnd()] {
        if (::IsWindow(hWnd) && FromHandlePermanent(hWnd) == this) {
            m_bCloseAfterCommand = false;
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
        }
    });
}

void CFrameWnd::HandleCloseRequest() {
    if (CBackgroundStep::IsRunning()) {
        AskToStopStep();
        return;
    }
    m_bCloseAccepted = false;
    try {
        OnClose();
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONSTOP);
    }
    if (m_bCloseAccepted) {
        // The window goes; the object stays with its template until the program ends.
        ::DestroyWindow(GetSafeHwnd());
    }
}

LRESULT CFrameWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (HWND hWnd = GetSafeHwnd()) {
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    return CWnd::SendMessage(message, wParam, lParam);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = GetSafeHwnd();
    switch (message) {
    case WM_COMMAND:
        // Menu items and accelerators (no control), and the toolbar's buttons.
        if (lParam == 0 || reinterpret_cast<HWND>(lParam) ==
                               ::GetDlgItem(hWnd, static_cast<int>(AFX_IDW_TOOLBAR))) {
            SendCommand(LOWORD(wParam));
            return 0;
        }
        break;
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
            static std::wstring tip;
            CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
            tip = bar != nullptr && (bar->GetBarStyle() & CBRS_TOOLTIPS)
                      ? win32::Wide(CommandStrings::Load(static_cast<UINT>(header->idFrom)).tooltip)
                      : std::wstring();
            info->lpszText = tip.data();
            return 0;
        }
        if (header->code == TBN_HOTITEMCHANGE) {
            CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
            if (bar != nullptr && (bar->GetBarStyle() & CBRS_FLYBY)) {
                auto* hot = reinterpret_cast<NMTBHOTITEM*>(lParam);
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
        RecalcLayout();
        OnSize(SIZE_RESTORED, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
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
    case WM_CLOSE:
        HandleCloseRequest();
        return 0;
    case WM_DESTROY:
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
            PostQuitMessage(0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    if (m_pActiveView == nullptr && !m_views.empty()) {
        m_pActiveView = m_views.front().get();
    }
    for (auto& view : m_views) {
        if (pDoc == nullptr || view->GetDocument() == pDoc) {
            view->OnInitialUpdate();
        }
    }
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) {
        ActivateFrame();
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    if (HWND hWnd = GetSafeHwnd()) {
        SetForegroundWindow(hWnd);
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return;
    }
    std::string caption = m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc != nullptr) {
        caption = doc->GetTitle() + " - " + m_strTitle;
    }
    SetWindowTextW(hWnd, win32::Wide(caption).c_str());
}

void CFrameWnd::SetMessageText(const std::string& text) {
    m_bPromptShown = false;
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR)) {
        bar->SetMessageText(text);
    }
}

void CFrameWnd::SetMessageText(UINT nID) {
    SetMessageText(CResourceTable::Get().LoadString(nID));
}

std::string CFrameWnd::GetMessageText() const {
    const CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
    return bar != nullptr ? bar->GetMessageText() : std::string();
}

// A prompt shows while the mouse is over its button or menu item; "Ready"
// replaces the prompt afterwards, but never a text a command has set since.
void CFrameWnd::HandleStatusTip(const std::string& tip) {
    if (!tip.empty()) {
        SetMessageText(tip);
        m_bPromptShown = true;
    } else {
        EndPrompt();
    }
}

void CFrameWnd::EndPrompt() {
    if (m_bPromptShown) {
        SetMessageText(afx::kIdleMessageString);
    }
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
    for (CControlBar* bar : m_bars) {
        if (bar->IsWindow() && static_cast<UINT>(bar->GetDlgCtrlID()) == nID) {
            return bar;
        }
    }
    return nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* pBar) {
    m_bars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    std::erase(m_bars, pBar);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar != nullptr) {
        pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
        RecalcLayout();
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
        SendMessageW(bar->GetSafeHwnd(), TB_AUTOSIZE, 0, 0);
        RECT r{};
        ::GetWindowRect(bar->GetSafeHwnd(), &r);
        top = r.bottom - r.top;
    }
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
        bar != nullptr && bar->IsWindowVisible()) {
        SendMessageW(bar->GetSafeHwnd(), WM_SIZE, 0, 0);
        if (auto* status = dynamic_cast<CStatusBar*>(bar)) {
            status->LayoutPanes();
        }
        RECT r{};
        ::GetWindowRect(bar->GetSafeHwnd(), &r);
        bottom -= r.bottom - r.top;
    }
    for (auto& view : m_views) {
        if (HWND viewWnd = view->GetSafeHwnd()) {
            ::MoveWindow(viewWnd, 0, top, client.right, std::max(0, bottom - top), TRUE);
        }
    }
}

void CFrameWnd::RepaintNow() {
    if (HWND hWnd = GetSafeHwnd()) {
        RedrawWindow(hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void CFrameWnd::OnViewToolBar() {
    OnBarCheck(AFX_IDW_TOOLBAR);
}

void CFrameWnd::OnViewStatusBar() {
    OnBarCheck(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::OnBarCheck(UINT nID) {
    if (CControlBar* bar = GetControlBar(nID)) {
        ShowControlBar(bar, bar->IsWindowVisible() ? FALSE : TRUE);
    }
}

void CFrameWnd::OnUpdateControlBarMenu(UINT nID, CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(nID, nCode, pCmdUI)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(nID, nCode, pCmdUI)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pCmdUI);
}

void CFrameWnd::SendCommand(UINT nID) {
    if (CBackgroundStep::IsRunning()) {
        return; // a menu item, key or button used during a step: dropped
    }
    const CModalState::Scope command;
    try {
        // A command that became disabled since its item was last updated is dropped.
        CCmdUI state(nID);
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state);
        if (state.m_bEnabled) {
            OnCmdMsg(nID, CN_COMMAND, nullptr);
        }
    } catch (const platform::FileError& error) {
        AfxMessageBox(error.Path() + "\n" + error.Reason(), MB_OK | MB_ICONSTOP);
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONSTOP);
    }
    if (CWinApp* app = AfxGetApp()) {
        app->ScheduleIdle();
    }
}

void CFrameWnd::AddCommandId(UINT nID) {
    if (std::find(m_commandIds.begin(), m_commandIds.end(), nID) == m_commandIds.end()) {
        m_commandIds.push_back(nID);
    }
}

void CFrameWnd::UpdateCommand(UINT nID) {
    if (CBackgroundStep::IsRunning()) {
        return;
    }
    CCmdUI ui(nID);
    ui.m_hFrame = GetSafeHwnd();
    if (OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &ui) && ui.m_bEnableChanged) {
        return;
    }
    if (m_bAutoMenuEnable) {
        ui.Enable(OnCmdMsg(nID, CN_QUERY_HANDLER, nullptr));
    }
}

void CFrameWnd::OnUpdateCmdUI() {
    for (UINT id : m_commandIds) {
        UpdateCommand(id);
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
    m_hAccel = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}
