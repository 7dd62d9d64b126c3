#pragma once

// The real program, started as its entry point starts it but without the
// desktop parts and without an event loop: the tests drive its commands.

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/MainFrame.h"
#include "shell/VeskApp.h"

#include "res/ResourceIds.h"

#include "framework/FrameTestDriver.h"
#include "framework/ProgressCtrl.h"
#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The progress bar as the user sees it while it is shown.
class ShownBar {
public:
    explicit ShownBar(CProgressCtrl& bar) : m_bar(bar) {}
    // The position its control shows.
    int Value() const { return frame_test::ShownPosition(m_bar); }
    // Calls hook with each new position its control shows.
    void OnValueChanged(std::function<void(int)> hook) const {
        frame_test::WatchPosition(m_bar, std::move(hook));
    }

private:
    CProgressCtrl& m_bar;
};

class RunningApp {
public:
    RunningApp() : m_app(Options()) {
        m_app.SetArguments({"vesk"});
        m_app.InitApplication();
        EXPECT_TRUE(m_app.InitInstance());
        m_bar.emplace(Frame().m_wndProgress);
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
    bool UnpackEnabled() const { return CommandEnabled(ID_FILE_UNPACK); }
    // Whether the command's menu item and toolbar button are enabled after the idle pass.
    bool CommandEnabled(UINT nID) const {
        const_cast<CVeskApp&>(m_app).OnIdle(0);
        return frame_test::CommandEnabled(Frame(), nID);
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

    // The progress bar while it is shown, else nullptr.
    const ShownBar* Bar() const {
        return Frame().m_wndProgress.IsWindowVisible() ? &*m_bar : nullptr;
    }

private:
    static CVeskApp::Options Options() {
        CVeskApp::Options options;
        options.bRegisterDesktop = false;
        options.bListenForShellOpen = false;
        return options;
    }

    CVeskApp m_app;
    std::optional<ShownBar> m_bar;
};
