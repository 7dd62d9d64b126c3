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

#include <QCloseEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <algorithm>

namespace {

// The main window widget: hands its events to the frame object.
class FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(CFrameWnd* frame) : m_frame(frame) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::StatusTip) {
            m_frame->HandleStatusTip(static_cast<QStatusTipEvent*>(e)->tip().toStdString());
            return true;
        }
        return QMainWindow::event(e);
    }
    void closeEvent(QCloseEvent* e) override { m_frame->HandleCloseRequest(e); }
    void resizeEvent(QResizeEvent* e) override {
        QMainWindow::resizeEvent(e);
        m_frame->RecalcLayout();
        m_frame->OnSize(SIZE_RESTORED, width(), height());
    }

private:
    CFrameWnd* m_frame;
};

Qt::Key KeyOf(WORD vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    }
    if (vk >= '0' && vk <= '9') {
        return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    }
    if (vk >= VK_F1 && vk <= VK_F1 + 23) {
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    }
    switch (vk) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

QKeySequence SequenceOf(const AcceleratorEntry& entry) {
    int modifiers = 0;
    if (entry.fVirt & FCONTROL) {
        modifiers |= Qt::ControlModifier;
    }
    if (entry.fVirt & FSHIFT) {
        modifiers |= Qt::ShiftModifier;
    }
    if (entry.fVirt & FALT) {
        modifiers |= Qt::AltModifier;
    }
    return QKeySequence(
        QKeyCombination(static_cast<Qt::KeyboardModifiers>(modifiers), KeyOf(entry.key)));
}

} // namespace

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
    auto* widget = new FrameWidget(this);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    Attach(widget, true);
    widget->setWindowTitle(QString::fromStdString(cs.lpszName));
    const QIcon icon = CResourceTable::Get().LoadIcon(nIDResource);
    if (!icon.isNull()) {
        widget->setWindowIcon(icon);
    }
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) {
        widget->resize(std::max(1, cs.cx), std::max(1, cs.cy));
    }
    if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT) {
        widget->move(cs.x, cs.y);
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
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) {
        MoveWindow(cs.x == CW_USEDEFAULT ? widget->x() : cs.x,
                   cs.y == CW_USEDEFAULT ? widget->y() : cs.y, cs.cx, cs.cy, FALSE);
    }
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
    GetMainWindow()->setCentralWidget(view->GetSafeHwnd());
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
    CModalState::RunWhenInactive([this, widget = QPointer<QWidget>(GetSafeHwnd())] {
        if (widget) {
            m_bCloseAfterCommand = false;
            widget->close();
        }
    });
}

void CFrameWnd::HandleCloseRequest(QCloseEvent* event) {
    if (CBackgroundStep::IsRunning()) {
        event->ignore();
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
        event->accept();
    } else {
        event->ignore();
    }
}

LRESULT CFrameWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (QWidget* widget = GetSafeHwnd()) {
            widget->close();
        }
        return 0;
    }
    return CWnd::SendMessage(message, wParam, lParam);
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
    if (QWidget* widget = GetSafeHwnd()) {
        widget->raise();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    QWidget* widget = GetSafeHwnd();
    if (widget == nullptr) {
        return;
    }
    std::string caption = m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc != nullptr) {
        caption = doc->GetTitle() + " - " + m_strTitle;
    }
    widget->setWindowTitle(QString::fromStdString(caption));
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

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    QMainWindow* main = GetMainWindow();
    if (main == nullptr) {
        return;
    }
    main->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    main->setDockNestingEnabled((dwDockStyle & CBRS_ALIGN_ANY) == CBRS_ALIGN_ANY);
}

void CFrameWnd::DockControlBar(CControlBar* pBar) {
    if (QMainWindow* main = GetMainWindow(); pBar != nullptr && main != nullptr) {
        pBar->DockIn(*main);
    }
}

void CFrameWnd::RecalcLayout() {
    QMainWindow* main = GetMainWindow();
    if (main == nullptr) {
        return;
    }
    if (main->layout() != nullptr) {
        main->layout()->activate();
    }
    if (QStatusBar* bar = main->findChild<QStatusBar*>(); bar != nullptr && bar->layout()) {
        bar->layout()->activate();
    }
}

void CFrameWnd::RepaintNow() {
    Invalidate(TRUE);
    UpdateWindow();
}

QMainWindow* CFrameWnd::GetMainWindow() const {
    return qobject_cast<QMainWindow*>(GetSafeHwnd());
}

QMenuBar* CFrameWnd::GetMenuBar() const {
    QMainWindow* main = GetMainWindow();
    return main != nullptr ? main->menuBar() : nullptr;
}

void CFrameWnd::OnViewToolBar() {
    OnBarCheck(AFX_IDW_TOOLBAR);
}

void CFrameWnd::OnViewStatusBar() {
    OnBarCheck(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::OnBarCheck(UINT nID) {
    if (CControlBar* bar = GetControlBar(nID)) {
        ShowControlBar(bar, bar->GetSafeHwnd()->isVisibleTo(GetSafeHwnd()) ? FALSE : TRUE);
    }
}

void CFrameWnd::OnUpdateControlBarMenu(UINT nID, CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->GetSafeHwnd()->isVisibleTo(GetSafeHwnd()) ? 1 : 0);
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

void CFrameWnd::AddCommandAction(UINT nID, QAction* pAction) {
    m_actions[nID].push_back(pAction);
    QObject::connect(pAction, &QAction::triggered, pAction, [this, nID] { SendCommand(nID); });
}

std::vector<QAction*> CFrameWnd::GetCommandActions(UINT nID) const {
    std::vector<QAction*> actions;
    if (const auto it = m_actions.find(nID); it != m_actions.end()) {
        for (const QPointer<QAction>& action : it->second) {
            if (action) {
                actions.push_back(action);
            }
        }
    }
    return actions;
}

void CFrameWnd::UpdateCommand(UINT nID) {
    CCmdUI ui(nID);
    for (QAction* action : GetCommandActions(nID)) {
        ui.AddAction(action);
    }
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
    for (const auto& [id, actions] : m_actions) {
        UpdateCommand(id);
    }
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
    const MenuResource* res = CResourceTable::Get().FindMenu(nIDResource);
    QMainWindow* main = GetMainWindow();
    if (res == nullptr || main == nullptr) {
        return;
    }
    QMenuBar* bar = main->menuBar();
    for (const PopupMenuResource& popup : res->popups) {
        QMenu* menu = bar->addMenu(QString::fromStdString(popup.text));
        std::vector<UINT> ids;
        for (const MenuItemResource& item : popup.items) {
            if (item.IsSeparator()) {
                menu->addSeparator();
                continue;
            }
            // The text keeps its tab and key text: shown, not bound.
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            action->setStatusTip(QString::fromStdString(CommandStrings::Load(item.id).prompt));
            AddCommandAction(item.id, action);
            ids.push_back(item.id);
        }
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, ids] {
            for (UINT id : ids) {
                UpdateCommand(id);
            }
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [this] { EndPrompt(); });
    }
}

void CFrameWnd::OpenMenuBar() {
    QMenuBar* bar = GetMenuBar();
    if (bar != nullptr && !bar->actions().isEmpty() && bar->isVisible()) {
        bar->setActiveAction(bar->actions().front());
    }
}

void CFrameWnd::LoadAccelerators(UINT nIDResource) {
    const AcceleratorTable* table = CResourceTable::Get().FindAccelerators(nIDResource);
    QWidget* widget = GetSafeHwnd();
    if (widget == nullptr) {
        return;
    }
    // F10 opens the menu bar at its first menu, unless the table gives F10 a command.
    const bool tableHasF10 =
        table != nullptr &&
        std::any_of(table->begin(), table->end(), [](const AcceleratorEntry& entry) {
            return (entry.fVirt & FVIRTKEY) && entry.key == VK_F1 + 9 &&
                   !(entry.fVirt & (FCONTROL | FSHIFT | FALT));
        });
    if (!tableHasF10) {
        auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), widget);
        menuKey->setContext(Qt::WindowShortcut);
        QObject::connect(menuKey, &QShortcut::activated, menuKey, [this] { OpenMenuBar(); });
    }
    if (table == nullptr) {
        return;
    }
    for (const AcceleratorEntry& entry : *table) {
        auto* shortcut = new QShortcut(SequenceOf(entry), widget);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT cmd = entry.cmd;
        QObject::connect(shortcut, &QShortcut::activated, shortcut,
                         [this, cmd] { SendCommand(cmd); });
    }
}
