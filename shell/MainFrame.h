#pragma once

#include "app/ProgressDisplay.h"
#include "app/SettingsOwner.h"
#include "app/VeskSettings.h"

#include "framework/FrameWnd.h"
#include "framework/IntervalTimer.h"
#include "framework/ProgressCtrl.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"

#include <cstdint>
#include <functional>

// The main window: toolbar, two-pane status bar with a progress bar over pane
// 1, and the owner of the persistent settings, read before the window exists
// and written on every close request.
class CMainFrame : public CFrameWnd, public IProgressDisplay, public ISettingsOwner {
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnClose() override;

    void ShowProgressBar() override;
    void StepProgress() override;
    void SetProgress(int nPos) override;
    void FollowCopy(const engine::CopyCounter* counter) override;

    CVeskSettings& Settings() override { return m_settings; }
    // Reads the settings; an unknown marker resets them first, the previous
    // version's is replaced by this one's.
    void LoadSettings();
    // Takes the window's place while it exists, then stores the settings.
    void SaveSettings();
    // Where the window starts: the stored place, cut to fit its screen's
    // available area where it is larger (FitToScreen), unless less than a
    // usable part of it (kUsableWidth by kUsableHeight) would lie on every
    // screen's available area; then the reset place, centred in the work area.
    CRect StartPlace() const;
    void ResetSettings() override;

    // The work area of the primary screen; false when it cannot be had.
    // Tests may replace it.
    using WorkAreaQuery = std::function<bool(CRect&)>;
    static void SetWorkAreaQuery(WorkAreaQuery query);

    int m_bWindowCreated = 0;
    CVeskSettings m_settings;
    std::int32_t m_nProgressPos = 0;
    CProgressCtrl m_wndProgress;
    int m_bProgressShown = 0;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

    // How often the bar reads the copy it follows.
    static constexpr int kCopyTickMilliseconds = 250;
    // For tests of the bar's steps alone: 0 leaves the copy unfollowed, so
    // that a slow step cannot add a position between them.
    void SetCopyTick(int milliseconds) { m_nCopyTick = milliseconds; }

private:
    int m_nCopyTick = kCopyTickMilliseconds;
    // The bar at the part of the run the followed copy has done.
    void ShowCopied();

    const engine::CopyCounter* m_pCopy = nullptr;
    CIntervalTimer m_copyTimer;
};
