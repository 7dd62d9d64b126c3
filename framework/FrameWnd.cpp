/*
 * Builds the frame's window as a QMainWindow and wires it both ways to the frame object. Resource
 * tables supply the icon, menu and shortcuts; menu items, bar buttons and shortcuts end in
 * SendCommand, while the widget's status tips, resizes and close events call back into the frame.
 * The actions recorded per command id let an update of a command reach its menu item and buttons
 * together. The close box, WM_CLOSE and a queued close share one path: the widget's close event,
 * decided by AcceptCloseRequest.
 */
#include "framework/FrameWnd.h"

#include "framework/CommandStrings.h"
#include "framework/ControlBar.h"
#include "framework/ResourceTable.h"
#include "framework/View.h"
#include "framework/WinApp.h"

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
            // Consuming the event keeps QMainWindow from putting the tip into its status bar
            // itself; the frame decides what the pane shows.
            return true;
        }
        return QMainWindow::event(e);
    }
    void closeEvent(QCloseEvent* e) override { m_frame->HandleCloseRequest(e); }
    void resizeEvent(QResizeEvent* e) override {
        QMainWindow::resizeEvent(e);
        // The layout is settled first, so that OnSize finds the bars and the view at their new
        // places.
        m_frame->RecalcLayout();
        m_frame->OnSize(SIZE_RESTORED, width(), height());
    }

private:
    CFrameWnd* m_frame;
};

// Letters, digits and function keys run consecutively in both numberings, so an offset carries
// over: VK_F1 + 9 becomes Qt::Key_F1 + 9, which is F10. A key outside the ranges and the list
// gives Key_unknown.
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

// An entry with FCONTROL and FSHIFT and the key 'S' gives Ctrl+Shift+S; one without modifier flags
// gives the bare key.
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

BOOL CFrameWnd::CreateFrameWindow(UINT nIDResource, CREATESTRUCT& cs) {
    auto* widget = new FrameWidget(this);
    // Closing only hides the widget, so code that runs after close() still finds it alive.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    // Must come before LoadMenu and LoadAccelerators: they reach the widget through GetSafeHwnd
    // and return without doing anything when there is none.
    Attach(widget, true);
    widget->setWindowTitle(QString::fromStdString(cs.lpszName));
    const QIcon icon = CResourceTable::Get().LoadIcon(nIDResource);
    if (!icon.isNull()) {
        widget->setWindowIcon(icon);
    }
    // Size and position each apply only when both their values are given. A zero or negative
    // extent is raised to 1, so 0 by 300 becomes 1 by 300.
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) {
        widget->resize(std::max(1, cs.cx), std::max(1, cs.cy));
    }
    if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT) {
        widget->move(cs.x, cs.y);
    }
    LoadMenu(nIDResource);
    LoadAccelerators(nIDResource);
    return TRUE;
}

// The shortcuts go with the widget.
void CFrameWnd::FreeFrameResources() {}

// Without a full size nothing moves, even when a position is given. With one, a default coordinate
// keeps the widget's present value: x default and y 50 leaves x alone and moves the top to 50.
void CFrameWnd::PlaceFrameWindow(const CREATESTRUCT& cs) {
    QWidget* widget = GetSafeHwnd();
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) {
        MoveWindow(cs.x == CW_USEDEFAULT ? widget->x() : cs.x,
                   cs.y == CW_USEDEFAULT ? widget->y() : cs.y, cs.cx, cs.cy, FALSE);
    }
}

void CFrameWnd::PlaceView(CView& view) {
    // QMainWindow takes ownership of the view's widget here.
    GetMainWindow()->setCentralWidget(view.GetSafeHwnd());
}

bool CFrameWnd::IsBarShown(const CControlBar& bar) const {
    // Asks whether the bar would show if the frame did, so the answer is right while the frame
    // itself is still hidden; isVisible would say false then.
    return bar.GetSafeHwnd()->isVisibleTo(GetSafeHwnd());
}

void CFrameWnd::ConnectCommandUI(CCmdUI& ui) const {
    for (QAction* action : GetCommandActions(ui.m_nID)) {
        ui.AddAction(action);
    }
}

std::function<bool()> CFrameWnd::WindowAliveCheck() const {
    // The check holds a guarded pointer and not the frame, so it can be called after the frame
    // object is gone. A hidden window still counts as alive.
    return [widget = QPointer<QWidget>(GetSafeHwnd())] { return !widget.isNull(); };
}

void CFrameWnd::CloseFromQueue() {
    GetSafeHwnd()->close();
}

void CFrameWnd::HandleCloseRequest(QCloseEvent* event) {
    // A refused event leaves the window open and on screen.
    event->setAccepted(AcceptCloseRequest());
}

LRESULT CFrameWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (QWidget* widget = GetSafeHwnd()) {
            widget->close();
        }
        // The result is 0 whether the window closed or the request was refused.
        return 0;
    }
    return CWnd::SendMessage(message, wParam, lParam);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    if (QWidget* widget = GetSafeHwnd()) {
        widget->raise();
    }
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    QMainWindow* main = GetMainWindow();
    if (main == nullptr) {
        return;
    }
    main->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // The mask covers several sides, so nesting needs all of them: a style naming only one side
    // turns it off.
    main->setDockNestingEnabled((dwDockStyle & CBRS_ALIGN_ANY) == CBRS_ALIGN_ANY);
}

void CFrameWnd::DockControlBar(CControlBar* pBar) {
    if (QMainWindow* main = GetMainWindow(); pBar != nullptr && main != nullptr) {
        pBar->DockIn(*main);
    }
}

// Activating a layout applies pending changes now instead of at the next layout event, so
// positions read afterwards are current. The status bar is looked up with findChild because
// statusBar() would create one where there is none.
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
    // menuBar() creates an empty bar when the window has none, so null means only that there is no
    // main window.
    return main != nullptr ? main->menuBar() : nullptr;
}

void CFrameWnd::AddCommandAction(UINT nID, QAction* pAction) {
    m_actions[nID].push_back(pAction);
    AddCommandId(nID);
    // With the action as context, the connection ends when the action is destroyed.
    QObject::connect(pAction, &QAction::triggered, pAction, [this, nID] { SendCommand(nID); });
}

std::vector<QAction*> CFrameWnd::GetCommandActions(UINT nID) const {
    std::vector<QAction*> actions;
    if (const auto it = m_actions.find(nID); it != m_actions.end()) {
        for (const QPointer<QAction>& action : it->second) {
            // Actions deleted with their menu or bar leave null entries behind, which are skipped
            // here.
            if (action) {
                actions.push_back(action);
            }
        }
    }
    return actions;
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
            // Qt sends this tip as a status tip event when the item is highlighted, and it reaches
            // HandleStatusTip through the widget.
            action->setStatusTip(QString::fromStdString(CommandStrings::Load(item.id).prompt));
            AddCommandAction(item.id, action);
            ids.push_back(item.id);
        }
        // Items are brought up to date just before the menu appears. The ids are captured by copy
        // because the local list is gone by then.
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
    // front() needs at least one menu.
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
            // Only a bare F10 counts; a table entry for Ctrl+F10 leaves the menu key in place.
            return (entry.fVirt & FVIRTKEY) && entry.key == VK_F1 + 9 &&
                   !(entry.fVirt & (FCONTROL | FSHIFT | FALT));
        });
    // Two shortcuts on the same key in one window would be ambiguous to Qt, and neither would send
    // activated.
    if (!tableHasF10) {
        auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), widget);
        menuKey->setContext(Qt::WindowShortcut);
        QObject::connect(menuKey, &QShortcut::activated, menuKey, [this] { OpenMenuBar(); });
    }
    // Checked only now, so that a frame without a table still gets its F10 key.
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
