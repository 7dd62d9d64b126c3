/*
 * Builds a miniature document/view program whose document, view and application write the commands
 * they receive into one shared log, so that tests can check the routing by reading strings.
 * Constructing a FakeProgram empties the log, starts the application, opens a new document through
 * the template and then looks up the resulting frame and view. File New is bound in both view and
 * application, and Settings in both document and application, so the log entry tells which target
 * got the command.
 */
#pragma once

// A small program on the framework, for the framework's tests: a document, a
// list view and a frame with the toolbar and the status bar, on the real
// resources. Every target records the commands that reach it.

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/ListView.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"
#include "framework/WinApp.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

#ifndef _WIN32
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#endif

#include <string>
#include <vector>

// The static lives inside an inline function, so the source files that include this header share
// one log, and it outlasts a single FakeProgram.
inline std::vector<std::string>& CommandLog() {
    static std::vector<std::string> log;
    return log;
}

class FakeDoc : public CDocument {
public:
    FakeDoc() {
        OnCommand(ID_OPTIONS_SETTINGS, [] { CommandLog().push_back("doc settings"); });
    }
    BOOL OnOpenDocument(const std::string& path) override {
        CommandLog().push_back("doc open " + path);
        // A path such as "refused.vsk" is logged like any other and then fails to open, so an
        // entry shows the attempt, not its success.
        return path.find("refused") == std::string::npos;
    }
};

class FakeView : public CListView {
public:
    FakeView() {
        OnCommand(ID_FILE_NEW, [] { CommandLog().push_back("view new"); });
        OnCommand(ID_FILE_UNPACK, [] { CommandLog().push_back("view unpack"); });
        OnCommand(ID_OPTIONS_RESET_REGISTRY, [] { CommandLog().push_back("view reset"); });
        OnUpdateCommand(ID_FILE_UNPACK, [this](CCmdUI* ui) { ui->Enable(m_bUnpackEnabled); });
    }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        // The bits are added to what cs already holds, before the base call, so that the base sees
        // them.
        cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS;
        return CListView::PreCreateWindow(cs);
    }
    void OnInitialUpdate() override {
        ++m_nInitialUpdates;
        CListView::OnInitialUpdate();
    }
    BOOL m_bUnpackEnabled = FALSE;
    int m_nInitialUpdates = 0;
};

class FakeFrame : public CFrameWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.x = 30;
        cs.y = 40;
        cs.cx = 430;
        cs.cy = 350;
        return CFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(LPCREATESTRUCT cs) override {
        // Evaluated left to right: the toolbar needs the created frame as its parent, and its
        // buttons are loaded only once it exists. Returning -1 makes the window's creation fail.
        if (CFrameWnd::OnCreate(cs) == -1 || !m_wndToolBar.Create(this) ||
            !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
            return -1;
        }
        m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY |
                                 CBRS_SIZE_DYNAMIC);
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        // Frame and toolbar both have to allow docking before the bar is docked.
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_PROGRESS};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2)) {
            return -1;
        }
        return 0;
    }
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
};

class FakeApp : public CWinApp {
public:
    FakeApp() {
        OnCommand(ID_FILE_NEW, [] { CommandLog().push_back("app new"); });
        OnCommand(ID_APP_ABOUT, [] { CommandLog().push_back("app about"); });
        OnCommand(ID_OPTIONS_SETTINGS, [] { CommandLog().push_back("app settings"); });
    }
};

// Starts the fake program the way a program starts: resources, application,
// template, File New. The window is shown offscreen (under Wine, on the
// test's own X server).
class FakeProgram {
public:
    FakeProgram() {
        RegisterVeskResources();
        CommandLog().clear();
        char name[] = "vesk-test";
        char* argv[] = {name};
        app.SetArguments({argv[0]});
        app.InitApplication();
        app.SetRegistryKey("Orvane Software");
        app.AddDocTemplate(CSingleDocTemplate::Make<FakeDoc, FakeFrame, FakeView>(IDR_MAINFRAME));
        app.OnFileNew();
        // A failed cast gives null, and without a frame view stays null too. MenuItem, ToolButton
        // and Pane0 need a frame.
        frame = dynamic_cast<FakeFrame*>(app.GetMainWnd());
        view = frame != nullptr ? dynamic_cast<FakeView*>(frame->GetActiveView()) : nullptr;
    }

#ifndef _WIN32
    // The Qt half's widgets, for the checks only that half has.
    QAction* MenuItem(UINT id) const {
        // One command can have several actions; the one whose parent is a QMenu is the menu's. The
        // result is null if there is none.
        for (QAction* action : frame->GetCommandActions(id)) {
            if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
                return action;
            }
        }
        return nullptr;
    }
    QWidget* ToolButton(int index) const {
        QToolBar* bar = frame->m_wndToolBar.GetToolBar();
        return bar->widgetForAction(frame->m_wndToolBar.GetButtonAction(index));
    }
#endif
    std::string Pane0() const {
        return frame->m_wndStatusBar.GetPaneText(0);
    }

    FakeApp app;
    FakeFrame* frame = nullptr;
    FakeView* view = nullptr;
};
