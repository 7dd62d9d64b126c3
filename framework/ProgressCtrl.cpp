/*
 * Keeps the bar's range, position and step in members and answers the progress messages from them.
 * Messages that change something leave the switch by break and reach Show, which updates the
 * widget; queries return at once, and unknown messages go to CWnd. An upper limit below the lower
 * one counts as equal to it when the position is clamped.
 */
#include "framework/ProgressCtrl.h"

#include <algorithm>

LRESULT CProgressCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetSafeHwnd() == nullptr) {
        // A message to a control that does not exist reaches nothing.
        return 0;
    }
    LRESULT result = 0;
    switch (message) {
    case PBM_SETRANGE: {
        // Packed before the members change; each limit keeps only its low 16 bits.
        result = MAKELPARAM(static_cast<WORD>(m_nLower), static_cast<WORD>(m_nUpper));
        // The cast to short restores the sign: a word of 0xFFFF means -1.
        m_nLower = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        m_nUpper = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        m_nPos = std::clamp(m_nPos, m_nLower, std::max(m_nLower, m_nUpper));
        break;
    }
    case PBM_SETRANGE32:
        result = MAKELPARAM(static_cast<WORD>(m_nLower), static_cast<WORD>(m_nUpper));
        m_nLower = static_cast<int>(wParam);
        m_nUpper = static_cast<int>(lParam);
        m_nPos = std::clamp(m_nPos, m_nLower, std::max(m_nLower, m_nUpper));
        break;
    case PBM_SETPOS:
        result = m_nPos;
        m_nPos = std::clamp(static_cast<int>(wParam), m_nLower, std::max(m_nLower, m_nUpper));
        break;
    case PBM_DELTAPOS:
        result = m_nPos;
        m_nPos =
            std::clamp(m_nPos + static_cast<int>(wParam), m_nLower, std::max(m_nLower, m_nUpper));
        break;
    case PBM_SETSTEP:
        result = m_nStep;
        m_nStep = static_cast<int>(wParam);
        break;
    case PBM_STEPIT: {
        result = m_nPos;
        const int span = m_nUpper - m_nLower;
        int pos = m_nPos + m_nStep;
        // An empty range would make the remainder below divide by zero.
        if (span <= 0) {
            pos = m_nLower;
        } else if (pos > m_nUpper) {
            // In 0 to 100, a step of 10 from 95 gives 105 and lands on 5; reaching exactly 100
            // stays there. Backwards, -5 lands on 95.
            pos = m_nLower + (pos - m_nUpper) % span;
        } else if (pos < m_nLower) {
            pos = m_nUpper - (m_nLower - pos) % span;
        }
        m_nPos = pos;
        break;
    }
    case PBM_GETPOS:
        return m_nPos;
    case PBM_GETRANGE:
        return wParam != 0 ? m_nLower : m_nUpper;
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
    Show();
    return result;
}
