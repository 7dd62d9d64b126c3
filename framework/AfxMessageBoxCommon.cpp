// Message boxes on both halves of the framework: the application's title,
// the hand-over to the interface thread and the test seam. The window
// system's box is CSystemMessageBox.
#include "framework/AfxMessageBox.h"

#include "framework/InterfaceThread.h"
#include "framework/SystemMessageBox.h"
#include "framework/TestSeam.h"

namespace {

std::string& AppTitle() {
    static std::string title;
    return title;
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
    return AfxShowMessageBox(CSystemMessageBox::DefaultOwner(), text, AfxGetAppTitle(), nType);
}

int AfxShowEngineMessageBox(const std::string& text, const std::string& caption, UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxShowEngineMessageBox(text, caption, nType); });
    }
    return AfxShowMessageBox(CSystemMessageBox::DefaultOwner(), text, caption, nType);
}

int AfxShowMessageBox(HWND pOwner, const std::string& text, const std::string& caption,
                      UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxShowMessageBox(pOwner, text, caption, nType); });
    }
    CSystemMessageBox::PaintMainWindow();
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        return seam.TakeMessageBox({text, caption, nType});
    }
    return CSystemMessageBox::Run(pOwner, text, caption, nType);
}
