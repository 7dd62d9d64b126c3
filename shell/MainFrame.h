#pragma once

#include "framework/FrameWnd.h"
#include "framework/ProgressCtrl.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"

#include <cstdint>
#include <functional>

// The main window: toolbar, two-pane status bar with a progress bar over pane
// 1, and the persistent settings, read before the window exists and written on
// every close request.
class CMainFrame : public CFrameWnd {
public:
    // The current and the previous version's settings markers.
    static constexpr const char* kProgramId = "Vesk Version 1.23";
    static constexpr const char* kPreviousProgramId = "Vesk Version 1.22";
    static constexpr int kDefaultWidth = 430;
    static constexpr int kDefaultHeight = 350;

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnClose() override;

    // Creates and shows the progress bar the first time; later calls do nothing.
    void ShowProgressBar();
    // One step while the counted position is below 100.
    void StepProgress();
    // Sets the bar and the counted position.
    void SetProgress(int nPos);

    void LoadSettings();
    void SaveSettings();
    void ResetSettings();
    void WriteProgramId();

    // The work area of the primary screen; false when it cannot be had.
    // Tests may replace it.
    using WorkAreaQuery = std::function<bool(CRect&)>;
    static void SetWorkAreaQuery(WorkAreaQuery query);

    int m_bWindowCreated = 0;
    int m_bSaveWindowSettings = 1;
    int m_nMaxMemory = 1;
    std::int32_t m_nProgressPos = 0;
    CProgressCtrl m_wndProgress;
    std::uint8_t m_bSaveSettings = 1;
    std::int32_t m_nWinPosCY = kDefaultHeight;
    std::int32_t m_nWinPosCX = kDefaultWidth;
    std::int32_t m_nWinPosY = 115;
    std::int32_t m_nWinPosX = 105;
    int m_bProgressShown = 0;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
};
