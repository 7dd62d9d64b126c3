#pragma once

#include "framework/CreateStruct.h"
#include "framework/Wnd.h"

#ifndef _WIN32
#include <QAction>
#endif

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CControlBar;
class CDocument;
class CView;
#ifndef _WIN32
class QCloseEvent;
class QMainWindow;
class QMenu;
class QMenuBar;
#endif

// What a frame needs to make its view: the view's factory and the document.
struct CCreateContext {
    std::function<std::unique_ptr<CView>()> m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
};

// The top-level window over QMainWindow: menu, accelerators and icon from one
// resource number, control bars, a view in its client area, the caption
// "<document title> - <title>", and the command routing: a command goes to the
// active view (and from it the document), then the frame, then the application.
class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window: PreCreateWindow, the widget at the creation rectangle,
    // menu, accelerators, icon and title of nIDResource, then OnCreate. False
    // (and no window) when PreCreateWindow fails or OnCreate returns -1.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the view from the creation context. -1 fails the creation.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // The frame's client size changed.
    virtual void OnSize(UINT nType, int cx, int cy);
    // A close request (Exit, the close box): the frame closes the document and
    // the window. An override that does not call it keeps the window open.
    // While a background step runs, a close request does not come here: the
    // frame asks whether to stop (StopQuestionText, Yes and No). Yes asks the
    // step to stop (CBackgroundStep::RequestStop) and closes the frame once
    // the command has returned, through this same path; No lets the step go on.
    virtual void OnClose();
    static const std::string& StopQuestionText();

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* pView) { m_pActiveView = pView; }
    CDocument* GetActiveDocument() const;
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    const std::string& GetTitle() const { return m_strTitle; }
    DWORD GetStyle() const { return m_dwStyle; }

    // The message pane of the status bar (the bar of id AFX_IDW_STATUS_BAR).
    void SetMessageText(const std::string& text);
    void SetMessageText(UINT nID);
    std::string GetMessageText() const;

    // Control bars by window id; the View commands toggle them.
    CControlBar* GetControlBar(UINT nID) const;
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar);
    void RecalcLayout();

    // Invalidates the whole window with erasing and paints it at once.
    void RepaintNow();

    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
    // Runs a command through the routing. An error thrown out of a handler ends
    // the command with a message box naming it; the program goes on. While the
    // command runs the program is in a modal state (CModalState); a command
    // that arrives while a background step runs is dropped.
    void SendCommand(UINT nID) override;
    // Runs the update handlers of every command on the menu and the bars;
    // a command nothing handles is disabled. While a background step runs
    // every command is shown disabled, as it is dropped then, and no handler
    // is asked; the idle pass after the step brings them back.
    void OnUpdateCmdUI();
    void UpdateCommand(UINT nID);
    BOOL m_bAutoMenuEnable = TRUE;

    // WM_CLOSE makes a close request.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;

#ifndef _WIN32
    QMainWindow* GetMainWindow() const;
    QMenuBar* GetMenuBar() const;
    // The menu items and toolbar buttons that send a command.
    std::vector<QAction*> GetCommandActions(UINT nID) const;
#endif

    // Used by the control bars and the menu.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
#ifndef _WIN32
    void AddCommandAction(UINT nID, QAction* pAction);
#endif
    // From the widget. A prompt is not shown while a background step runs.
    void HandleStatusTip(const std::string& tip);
    void EndPrompt();
#ifndef _WIN32
    void HandleCloseRequest(QCloseEvent* event);
#endif

    // A command the menu or a bar sends, looked after by the update pass.
    void AddCommandId(UINT nID);
#ifdef _WIN32
    // The window's messages, from its window procedure.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The accelerator table of the frame (an HACCEL), for the message loop.
    void* GetAcceleratorHandle() const {
        return m_hAccel;
    }
#endif

private:
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(UINT nID, CCmdUI* pCmdUI);
    void LoadMenu(UINT nIDResource);
    void LoadAccelerators(UINT nIDResource);
    void OpenMenuBar();
    void AskToStopStep();
    // A close request decided: true when the window is to close.
    bool AcceptCloseRequest();

    // The window system's part, in each half of the framework: the window
    // with its icon, menu and accelerators (false when it could not be made);
    // its place once OnCreate has made the view; the view in the client area.
    BOOL CreateFrameWindow(UINT nIDResource, CREATESTRUCT& cs);
    void PlaceFrameWindow(const CREATESTRUCT& cs);
    void PlaceView(CView& view);
    bool IsBarShown(const CControlBar& bar) const;
    // The menu items and buttons an update of the command acts on.
    void ConnectCommandUI(CCmdUI& ui) const;
    // A check, still true while the window lives, and a close request made
    // from the queue of work that waits for the modal state's end.
    std::function<bool()> WindowAliveCheck() const;
    void CloseFromQueue();
    // What the window system keeps for the frame beside its window, freed.
    void FreeFrameResources();

    std::string m_strTitle;
    DWORD m_dwStyle = 0;
    CView* m_pActiveView = nullptr;
    CCreateContext* m_pContext = nullptr;
    std::vector<std::unique_ptr<CView>> m_views;
    std::vector<CControlBar*> m_bars;
    std::vector<UINT> m_commandIds;
#ifndef _WIN32
    std::map<UINT, std::vector<QPointer<QAction>>> m_actions;
#endif
    bool m_bCloseAccepted = false;
    bool m_bAskingToStop = false;
    bool m_bCloseAfterCommand = false;
    bool m_bPromptShown = false; // pane 0 holds a menu or toolbar prompt
#ifdef _WIN32
    void HandleCloseRequest();
    void* m_hAccel = nullptr;
#endif
};
