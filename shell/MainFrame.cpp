#include "shell/MainFrame.h"

#include "shell/FitToScreen.h"

#include "res/ResourceIds.h"

#include "engine/CopyCounter.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/ScreenAreas.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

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
    const std::vector<CRect> areas = AvailableScreenAreas();
    if (IsRectUsable(stored, areas)) {
        // Larger than its screen (or stored at another scale): cut to fit,
        // title bar on the screen. The next save writes the place it has.
        return FitToScreen(stored, areas);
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
        if (m_pCopy == nullptr) {
            m_wndProgress.SendMessage(PBM_STEPIT);
        } else if (m_nProgressPos + 1 > m_wndProgress.GetPos()) {
            // Following a copy the bar may be ahead of the count already.
            m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(m_nProgressPos + 1));
        }
        ++m_nProgressPos;
    }
}

void CMainFrame::SetProgress(int nPos) {
    FollowCopy(nullptr); // the command takes the bar back
    m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos));
    m_nProgressPos = nPos;
}

// The bar moves within a piece, not only by the steps of whole pieces (which
// would leave it still for a long piece, and for ever with more than 100
// pieces): the timer reads the copy while a background step runs and moves
// the bar on to the part of the run done, never back. The count of steps
// stays as it was, and the bar never shows less than it.
void CMainFrame::FollowCopy(const engine::CopyCounter* counter) {
    m_pCopy = counter;
    if (counter == nullptr || m_nCopyTick == 0) {
        m_copyTimer.Stop();
        return;
    }
    m_copyTimer.Start(*this, m_nCopyTick, [this] {
        if (CBackgroundStep::IsRunning()) {
            ShowCopied();
        }
    });
}

void CMainFrame::ShowCopied() {
    const engine::CopyCounter::Reading reading = m_pCopy->Read();
    if (m_bProgressShown != 1 || reading.pieces == 0) {
        return; // the run has not begun
    }
    const int pos = static_cast<int>(reading.Fraction() * 100);
    if (pos > m_wndProgress.GetPos()) {
        m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos));
    }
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
