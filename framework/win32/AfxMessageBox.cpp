#include "framework/AfxMessageBox.h"

#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/TestSeam.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include "framework/win32/Win32.h"

namespace {

std::string& AppTitle() {
    static std::string title;
    return title;
}

// The box's owner when none is named: the active window of this thread.
HWND DefaultOwner() {
    return GetActiveWindow();
}

// The window behind the box is drawn whole first.
void PaintMainWindow() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    if (HWND hWnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
        hWnd != nullptr && IsWindowVisible(hWnd)) {
        RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

// Runs the box on the interface thread and gives its answer to the thread that raised it.
template <class Box> int OnInterfaceThread(const Box& box) {
    int result = IDCANCEL;
    CInterfaceThread::Call([&] { result = box(); });
    return result;
}

} // namespace

const std::string& AfxGetAppTitle() {
    return AppTitle();
}

void AfxSetAppTitle(std::string title) {
    AppTitle() = std::move(title);
}

int AfxMessageBox(const std::string& text, UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxMessageBox(text, nType); });
    }
    return AfxShowMessageBox(DefaultOwner(), text, AfxGetAppTitle(), nType);
}

int AfxShowEngineMessageBox(const std::string& text, const std::string& caption, UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxShowEngineMessageBox(text, caption, nType); });
    }
    return AfxShowMessageBox(DefaultOwner(), text, caption, nType);
}

// The system's box: the styles and results have its values.
int AfxShowMessageBox(HWND pOwner, const std::string& text, const std::string& caption,
                      UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxShowMessageBox(pOwner, text, caption, nType); });
    }
    PaintMainWindow();
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        return seam.TakeMessageBox({text, caption, nType});
    }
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
