#include "framework/SystemMessageBox.h"

#include "framework/ModalState.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include "framework/win32/Win32.h"

// The box's owner when none is named: the active window of this thread.
HWND CSystemMessageBox::DefaultOwner() {
    return GetActiveWindow();
}

void CSystemMessageBox::PaintMainWindow() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    if (HWND hWnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
        hWnd != nullptr && IsWindowVisible(hWnd)) {
        RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

// The system's box: the styles and results have its values.
int CSystemMessageBox::Run(HWND pOwner, const std::string& text, const std::string& caption,
                           UINT nType) {
    const CModalState::Scope modal;
    const UINT buttons = nType & MB_TYPEMASK;
    const UINT icon = nType & MB_ICONMASK;
    const int result = MessageBoxW(pOwner, win32::Wide(text).c_str(), win32::Wide(caption).c_str(),
                                   buttons | icon | MB_SETFOREGROUND);
    if (buttons == MB_YESNO) {
        return result == IDYES ? IDYES : IDNO;
    }
    return result == IDOK ? IDOK : IDCANCEL;
}
