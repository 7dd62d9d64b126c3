// The frame's part that talks to no window system: creation order, title,
// close decision, status text, control bars and the command routing. The
// window itself is made and placed by the halves (FrameWnd.cpp on Qt,
// win32/FrameWnd.cpp on the Windows API).
#include "framework/FrameWnd.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/CommandStrings.h"
#include "framework/ControlBar.h"
#include "framework/Document.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include "platform/FileError.h"

#include <algorithm>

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
    FreeFrameResources();
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd*, CCreateContext* pContext) {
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
    if (!CreateFrameWindow(nIDResource, cs)) {
        return FALSE;
    }
    m_pContext = pContext;
    const int created = OnCreate(&cs);
    m_pContext = nullptr;
    if (created == -1) {
        m_views.clear();
        DestroyWindow();
        return FALSE;
    }
    PlaceFrameWindow(cs);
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
    PlaceView(*view);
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
    CModalState::RunWhenInactive([this, alive = WindowAliveCheck()] {
        if (alive()) {
            m_bCloseAfterCommand = false;
            CloseFromQueue();
        }
    });
}

// While a step runs the close waits for the user's answer (AskToStopStep);
// otherwise OnClose decides, and an error it throws keeps the window open.
bool CFrameWnd::AcceptCloseRequest() {
    if (CBackgroundStep::IsRunning()) {
        AskToStopStep();
        return false;
    }
    m_bCloseAccepted = false;
    try {
        OnClose();
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONSTOP);
    }
    return m_bCloseAccepted;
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

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!IsWindow()) {
        return;
    }
    std::string caption = m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc != nullptr) {
        caption = doc->GetTitle() + " - " + m_strTitle;
    }
    SetWindowText(caption);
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
// While a background step copies, the status bar keeps the command's text:
// the commands are dropped then, and "Ready" would say the copy had ended.
void CFrameWnd::HandleStatusTip(const std::string& tip) {
    if (CBackgroundStep::IsRunning()) {
        return;
    }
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

void CFrameWnd::OnViewToolBar() {
    OnBarCheck(AFX_IDW_TOOLBAR);
}

void CFrameWnd::OnViewStatusBar() {
    OnBarCheck(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::OnBarCheck(UINT nID) {
    if (CControlBar* bar = GetControlBar(nID)) {
        ShowControlBar(bar, IsBarShown(*bar) ? FALSE : TRUE);
    }
}

void CFrameWnd::OnUpdateControlBarMenu(UINT nID, CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(IsBarShown(*bar) ? 1 : 0);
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
    CCmdUI ui(nID);
    ConnectCommandUI(ui);
    if (CBackgroundStep::IsRunning()) {
        // Dropped while the step runs (SendCommand), so shown disabled; the
        // handlers are not asked, for they read what the step's work changes.
        ui.Enable(FALSE);
        return;
    }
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
