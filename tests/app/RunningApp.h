#pragma once

// The real program, started as its entry point starts it but without the
// desktop parts and without an event loop: the tests drive its commands.

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/MainFrame.h"
#include "shell/VeskApp.h"

#include "res/ResourceIds.h"

#include "framework/ProgressCtrl.h"
#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QProgressBar>

#include <string>
#include <vector>

class RunningApp {
public:
    RunningApp() : m_app(Options()) {
        m_app.SetArguments({"vesk"});
        m_app.InitApplication();
        EXPECT_TRUE(m_app.InitInstance());
    }

    CVeskApp& App() { return m_app; }
    CMainFrame& Frame() const { return *dynamic_cast<CMainFrame*>(m_app.GetMainWnd()); }
    CVeskView& View() const { return *dynamic_cast<CVeskView*>(Frame().GetActiveView()); }
    CVeskDoc& Doc() const { return *View().GetDocument(); }
    CArchiveEngine& Engine() const { return Doc().m_engine; }

    // A command as the menu, the toolbar or a key sends it.
    void Command(UINT nID) const { Frame().SendCommand(nID); }
    void New() const { Command(ID_FILE_NEW); }
    void Open() const { Command(ID_FILE_OPEN); }
    void Unpack() const { Command(ID_FILE_UNPACK); }
    void Settings() const { Command(ID_OPTIONS_SETTINGS); }

    std::string Status() const { return Frame().GetMessageText(); }
    // Whether Unpack is enabled on the menu and the toolbar after the idle pass.
    bool UnpackEnabled() const {
        const_cast<CVeskApp&>(m_app).OnIdle(0);
        const std::vector<QAction*> actions = Frame().GetCommandActions(ID_FILE_UNPACK);
        for (QAction* action : actions) {
            if (!action->isEnabled()) {
                return false;
            }
        }
        return !actions.empty();
    }

    // The list as the user reads it: each row's two columns.
    std::vector<std::vector<std::string>> Rows() const {
        const CListCtrl& list = View().GetListCtrl();
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1)});
        }
        return rows;
    }

    // The progress bar's widget while it is shown, else nullptr.
    QProgressBar* Bar() const {
        auto* bar = qobject_cast<QProgressBar*>(Frame().m_wndProgress.GetSafeHwnd());
        return bar != nullptr && bar->isVisible() ? bar : nullptr;
    }

private:
    static CVeskApp::Options Options() {
        CVeskApp::Options options;
        options.bRegisterDesktop = false;
        options.bListenForShellOpen = false;
        return options;
    }

    CVeskApp m_app;
};
