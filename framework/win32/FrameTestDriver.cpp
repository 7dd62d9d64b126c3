#include "framework/FrameTestDriver.h"

#include "framework/FrameWnd.h"
#include "framework/ListCtrl.h"
#include "framework/ProgressCtrl.h"

#include "framework/win32/Win32.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace frame_test {

namespace {

HWND BarWindow(CProgressCtrl& bar) {
    HWND hWnd = bar.GetSafeHwnd();
    if (hWnd == nullptr) {
        throw std::runtime_error("the progress bar has no control");
    }
    return hWnd;
}

// A watch on the control's position: the messages that can move it are let
// through, and the hook hears of the position when it has changed.
LRESULT CALLBACK WatchBar(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR data) {
    auto* hook = reinterpret_cast<std::function<void(int)>*>(data);
    switch (message) {
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        const LRESULT before = DefSubclassProc(hWnd, PBM_GETPOS, 0, 0);
        const LRESULT result = DefSubclassProc(hWnd, message, wParam, lParam);
        const LRESULT after = DefSubclassProc(hWnd, PBM_GETPOS, 0, 0);
        if (after != before) {
            (*hook)(static_cast<int>(after));
        }
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(hWnd, &WatchBar, id);
        delete hook;
        break;
    default:
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

// A watch on the rows the list takes in.
LRESULT CALLBACK WatchList(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                           DWORD_PTR data) {
    auto* hook = reinterpret_cast<std::function<void()>*>(data);
    if (message == LVM_INSERTITEMW || message == LVM_INSERTITEMA) {
        const LRESULT result = DefSubclassProc(hWnd, message, wParam, lParam);
        if (result >= 0) {
            (*hook)();
        }
        return result;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hWnd, &WatchList, id);
        delete hook;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

UINT_PTR NextWatchId() {
    static UINT_PTR next = 1;
    return next++;
}

} // namespace

bool CommandEnabled(CFrameWnd& frame, unsigned nID) {
    HWND hFrame = frame.GetSafeHwnd();
    if (hFrame == nullptr) {
        return false;
    }
    bool found = false;
    if (HMENU menu = GetMenu(hFrame)) {
        const UINT state = GetMenuState(menu, nID, MF_BYCOMMAND);
        if (state != UINT(-1)) {
            found = true;
            if ((state & (MF_GRAYED | MF_DISABLED)) != 0) {
                return false;
            }
        }
    }
    if (HWND bar = ::GetDlgItem(hFrame, static_cast<int>(AFX_IDW_TOOLBAR))) {
        if (SendMessageW(bar, TB_COMMANDTOINDEX, nID, 0) >= 0) {
            found = true;
            if (SendMessageW(bar, TB_ISBUTTONENABLED, nID, 0) == 0) {
                return false;
            }
        }
    }
    return found;
}

int ShownPosition(CProgressCtrl& bar) {
    return static_cast<int>(SendMessageW(BarWindow(bar), PBM_GETPOS, 0, 0));
}

void WatchPosition(CProgressCtrl& bar, std::function<void(int)> hook) {
    auto owned = std::make_unique<std::function<void(int)>>(std::move(hook));
    if (!SetWindowSubclass(BarWindow(bar), &WatchBar, NextWatchId(),
                           reinterpret_cast<DWORD_PTR>(owned.get()))) {
        throw std::runtime_error("the progress bar cannot be watched");
    }
    owned.release();
}

void WatchRowsInserted(CListCtrl& list, std::function<void()> hook) {
    HWND hWnd = list.GetSafeHwnd();
    if (hWnd == nullptr) {
        throw std::runtime_error("the list has no control");
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(hook));
    if (!SetWindowSubclass(hWnd, &WatchList, NextWatchId(),
                           reinterpret_cast<DWORD_PTR>(owned.get()))) {
        throw std::runtime_error("the list cannot be watched");
    }
    owned.release();
}

bool ControlShown(CWnd& parent, int nID) {
    CWnd* control = parent.GetDlgItem(nID);
    HWND hWnd = control != nullptr ? control->GetSafeHwnd() : nullptr;
    if (hWnd == nullptr) {
        throw std::runtime_error("no control " + std::to_string(nID));
    }
    return (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    if (condition()) {
        return true;
    }
    win32::PumpUntil([&] { return condition() || GetTickCount64() >= deadline; }, 10);
    return condition();
}

void Wait(int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    win32::PumpUntil([&] { return GetTickCount64() >= deadline; }, 10);
}

} // namespace frame_test
