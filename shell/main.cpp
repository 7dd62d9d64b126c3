// The `vesk` program: the checks that need no window first (version, no
// display), then a file from the desktop goes to a running copy if there is
// one, else this copy starts its window.
#include "shell/DesktopIntegration.h"
#include "shell/ShellOpenClient.h"
#include "shell/StartupChecks.h"
#include "shell/VeskApp.h"

#include "platform/Signals.h"
#include "platform/TestDelay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    // Ended by the session or a terminal, the program removes the file it was
    // writing under a temporary name; a file-size limit fails a write instead.
    platform::RemoveTemporariesOnInterrupt();
    platform::TakeTestDelayFromEnvironment();
    // Takes the desktop files a start from a build folder wrote out of the
    // user's home again; needs no display (`make clean` runs it).
    if (argc == 2 && std::strcmp(argv[1], CDesktopIntegration::kForgetFlag) == 0) {
        QCoreApplication core(argc, argv);
        return CDesktopIntegration::Forget(std::cout, std::cerr);
    }
    if (const auto code = CStartupChecks::Check(argc, argv, std::cout, std::cerr)) {
        return *code;
    }
    const bool bFromDesktop = CStartupChecks::TakeDesktopFlag(argc, argv);

    QApplication qapp(argc, argv);
    // A start from the desktop hands its file to a running copy first; a start
    // from a terminal always runs its own copy.
    if (bFromDesktop && argc > 1 &&
        CShellOpenClient::HandOff(QString::fromLocal8Bit(argv[argc - 1])) ==
            CShellOpenClient::Result::Delivered) {
        return 0;
    }
    // For the bench's measure of the start: the window quits as soon as its
    // event loop runs, once it is shown.
    if (qEnvironmentVariableIsSet("VESK_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &qapp, &QCoreApplication::quit);
    }
    CVeskApp app;
    return app.Run(argc, argv);
}
