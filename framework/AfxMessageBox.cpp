#include "framework/AfxMessageBox.h"

#include "framework/InterfaceThread.h"
#include "framework/TestSeam.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::string& AppTitle() {
    static std::string title;
    return title;
}

QMessageBox::Icon IconOf(UINT nType) {
    switch (nType & platform::MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

QWidget* DefaultOwner() {
    return QApplication::activeWindow();
}

// The window behind the box is drawn whole first.
void PaintMainWindow() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    if (QWidget* widget = main != nullptr ? main->GetSafeHwnd() : nullptr;
        widget != nullptr && widget->isVisible()) {
        widget->repaint();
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

int AfxShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                      UINT nType) {
    if (!CInterfaceThread::IsCurrent()) {
        return OnInterfaceThread([&] { return AfxShowMessageBox(pOwner, text, caption, nType); });
    }
    PaintMainWindow();
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        return seam.TakeMessageBox({text, caption, nType});
    }
    QMessageBox box(IconOf(nType), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, pOwner);
    const UINT buttons = nType & platform::MB_BUTTONMASK;
    if (buttons == MB_YESNO) {
        box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    if (buttons == MB_OKCANCEL) {
        box.addButton(QMessageBox::Cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}
