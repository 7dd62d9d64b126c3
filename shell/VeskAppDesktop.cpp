// The application's desktop parts on Linux: the desktop entry, mime type and
// icons, and shell open requests over the user's local socket.
#include "shell/VeskApp.h"

#include "shell/DesktopIntegration.h"
#include "shell/ShellOpenServer.h"

#include <QCoreApplication>

void CVeskApp::RegisterShellFileTypes(BOOL) {
    if (!m_options.bRegisterDesktop) {
        return;
    }
    QString program = QString::fromStdString(m_options.strProgramPath);
    if (program.isEmpty() && QCoreApplication::instance() != nullptr) {
        program = QCoreApplication::applicationFilePath();
    }
    // Off the window's thread (CDesktopIntegration::UpdateAfterStart).
    CDesktopIntegration::UpdateAfterStart(program);
}

void CVeskApp::EnableShellOpen() {
    if (!m_options.bListenForShellOpen || m_shellOpen) {
        return;
    }
    m_shellOpen = std::make_unique<CShellOpenServer>(
        [this](const QString& path) { OnShellOpen(path.toStdString()); });
    // Another copy already listening keeps the requests; this one runs on.
    m_shellOpen->Listen();
}
