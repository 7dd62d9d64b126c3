#include "framework/AfxMessageBox.h"

#include "framework/TestSeam.h"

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

} // namespace

const std::string& AfxGetAppTitle() {
    return AppTitle();
}

void AfxSetAppTitle(std::string title) {
    AppTitle() = std::move(title);
}

int AfxMessageBox(const std::string& text, UINT nType) {
    return AfxShowMessageBox(DefaultOwner(), text, AfxGetAppTitle(), nType);
}

int AfxShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                      UINT nType) {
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
