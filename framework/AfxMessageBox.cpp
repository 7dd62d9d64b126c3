/*
 * Shows a message box through Qt, translating the icon and button bits of nType into Qt's and the
 * clicked button back into an ID. A button set other than yes/no or OK/Cancel gets a lone OK
 * button.
 */
#include "framework/SystemMessageBox.h"

#include "framework/AfxMessageBox.h"

#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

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

} // namespace

HWND CSystemMessageBox::DefaultOwner() {
    // Null when no window of the application is active; the box then has no parent.
    return QApplication::activeWindow();
}

void CSystemMessageBox::PaintMainWindow() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    if (QWidget* widget = main != nullptr ? main->GetSafeHwnd() : nullptr;
        widget != nullptr && widget->isVisible()) {
        // repaint draws before it returns, where update would only queue the painting.
        widget->repaint();
    }
}

int CSystemMessageBox::Run(HWND pOwner, const std::string& text, const std::string& caption,
                           UINT nType) {
    QMessageBox box(IconOf(nType), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, pOwner);
    const UINT buttons = nType & platform::MB_BUTTONMASK;
    if (buttons == MB_YESNO) {
        box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result but Yes counts as No.
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    if (buttons == MB_OKCANCEL) {
        box.addButton(QMessageBox::Cancel);
    } else {
        // With OK alone, Escape or closing the box answers IDOK; with a Cancel button, Qt makes
        // that one the escape button.
        box.setEscapeButton(ok);
    }
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}
