// The control bars' part that talks to no window system: joining the frame and
// leaving it.
#include "framework/ControlBar.h"

#include "framework/FrameWnd.h"

CControlBar::~CControlBar() {
    if (m_pFrame != nullptr) {
        m_pFrame->RemoveControlBar(this);
    }
}

void CControlBar::SetMessageText(const std::string&) {}

std::string CControlBar::GetMessageText() const {
    return {};
}

void CControlBar::JoinFrame(CFrameWnd* pFrame, UINT nID, DWORD dwStyle) {
    m_pFrame = pFrame;
    m_dwStyle = dwStyle;
    SetDlgCtrlID(static_cast<int>(nID));
    pFrame->AddControlBar(this);
}
