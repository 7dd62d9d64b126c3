#include "shell/MainFrame.h"

#include "res/ResourceIds.h"

#include "framework/AfxMessageBox.h"
#include "framework/ScreenAreas.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_PROGRESS};

CMainFrame::WorkAreaQuery& WorkArea() {
    static CMainFrame::WorkAreaQuery query = &PrimaryWorkArea;
    return query;
}

// The far edge of a stored place, held inside the numbers a rectangle takes
// (the stored values may be anything).
LONG FarEdge(std::int32_t start, std::int32_t length) {
    const std::int64_t edge = static_cast<std::int64_t>(start) + length;
    return static_cast<LONG>(std::clamp<std::int64_t>(edge, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

} // namespace

void CMainFrame::SetWorkAreaQuery(WorkAreaQuery query) {
    WorkArea() = query ? std::move(query) : WorkAreaQuery(&PrimaryWorkArea);
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    LoadSettings();
    const CRect place = StartPlace();
    cs.x = place.left;
    cs.y = place.top;
    cs.cx = place.Width();
    cs.cy = place.Height();
    m_bWindowCreated = 1;
    return CFrameWnd::PreCreateWindow(cs);
}

CRect CMainFrame::StartPlace() const {
    const CVeskSettings& s = m_settings;
    const CRect stored(s.m_nWinPosX, s.m_nWinPosY, FarEdge(s.m_nWinPosX, s.m_nWinPosCX),
                       FarEdge(s.m_nWinPosY, s.m_nWinPosCY));
    if (IsRectUsableOnSomeScreen(stored)) {
        return stored;
    }
    // Off every screen (a monitor went away) or too small to be grabbed: the
    // reset place for this start. The stored values stay until the next save
    // writes where the window is then.
    CRect area;
    if (!WorkArea()(area)) {
        area = CRect(0, 0, CVeskSettings::kDefaultWidth, CVeskSettings::kDefaultHeight);
    }
    CVeskSettings reset;
    reset.CentreIn(area);
    return CRect(reset.m_nWinPosX, reset.m_nWinPosY, reset.m_nWinPosX + reset.m_nWinPosCX,
                 reset.m_nWinPosY + reset.m_nWinPosCY);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    m_bProgressShown = 0;
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
        return -1;
    }
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY |
                             CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 2)) {
        return -1;
    }
    return 0;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
    if (m_bProgressShown == 1) {
        CRect pane;
        m_wndStatusBar.GetItemRect(1, &pane);
        m_wndProgress.SetWindowPos(&CWnd::wndTop, pane.left, pane.top, pane.Width(), pane.Height(),
                                   0);
    }
}

void CMainFrame::OnClose() {
    SaveSettings();
    CFrameWnd::OnClose();
}

void CMainFrame::ShowProgressBar() {
    if (m_bProgressShown != 0) {
        return;
    }
    CRect pane;
    m_wndStatusBar.GetItemRect(1, &pane);
    m_wndProgress.Create(WS_CHILD | WS_VISIBLE, pane, &m_wndStatusBar, 1);
    m_wndProgress.SendMessage(PBM_SETRANGE, 0, 0x640000);
    m_wndProgress.SendMessage(PBM_SETSTEP, 1);
    m_nProgressPos = 0;
    m_bProgressShown = 1;
}

void CMainFrame::StepProgress() {
    if (m_bProgressShown == 1 && m_nProgressPos < 100) {
        m_wndProgress.SendMessage(PBM_STEPIT);
        ++m_nProgressPos;
    }
}

void CMainFrame::SetProgress(int nPos) {
    m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos));
    m_nProgressPos = nPos;
}

void CMainFrame::LoadSettings() {
    const CVeskSettings::Marker marker = m_settings.ReadMarker();
    if (marker == CVeskSettings::Marker::Other) {
        ResetSettings();
    }
    if (marker == CVeskSettings::Marker::Previous) {
        m_settings.WriteProgramId();
    }
    m_settings.Read();
}

void CMainFrame::ResetSettings() {
    m_settings.WriteDefaults();
    CRect area;
    if (!WorkArea()(area)) {
        AfxMessageBox("SystemParametersInfo Failed.", MB_OK);
        // Centre in a window-sized area instead: the window goes to 0, 0.
        area = CRect(0, 0, CVeskSettings::kDefaultWidth, CVeskSettings::kDefaultHeight);
    }
    m_settings.CentreIn(area);
    if (m_bWindowCreated == 1) {
        SetWindowPos(&CWnd::wndTop, m_settings.m_nWinPosX, m_settings.m_nWinPosY,
                     CVeskSettings::kDefaultWidth, CVeskSettings::kDefaultHeight, SWP_SHOWWINDOW);
    }
    SaveSettings();
}

void CMainFrame::SaveSettings() {
    if (m_bWindowCreated == 1) {
        CRect rect;
        GetWindowRect(&rect);
        m_settings.m_nWinPosX = rect.left;
        m_settings.m_nWinPosY = rect.top;
        m_settings.m_nWinPosCX = rect.right - rect.left;
        m_settings.m_nWinPosCY = rect.bottom - rect.top;
    }
    m_settings.Write();
}
