// The `vesk` program: the checks that need no window first (version, no
// display), then a file from the desktop goes to a running copy if there is
// one, else this copy starts its window.
#include "shell/ShellOpenClient.h"
#include "shell/StartupChecks.h"
#include "shell/VeskApp.h"

#include "platform/File.h"
#include "platform/Signals.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace {

// Test seam: VESK_TEST_DELAY_PER_TRANSFER_US=N makes every read, write and
// copy of the file layer wait N microseconds first, so that a test of the
// built program (tests/shell/smoke_xvfb.sh) can watch the window during a
// long run. Only a test sets it; unset, empty or not a number, nothing waits.
void TakeTestDelay() {
    const char* value = std::getenv("VESK_TEST_DELAY_PER_TRANSFER_US");
    if (value == nullptr || *value == '\0') {
        return;
    }
    char* end = nullptr;
    const unsigned long long microseconds = std::strtoull(value, &end, 10);
    if (*end == '\0' && microseconds <= UINT32_MAX) {
        platform::File::SetDelayPerTransfer(static_cast<std::uint32_t>(microseconds));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Ended by the session or a terminal, the program removes the file it was
    // writing under a temporary name; a file-size limit fails a write instead.
    platform::RemoveTemporariesOnInterrupt();
    TakeTestDelay();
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
    CVeskApp app;
    return app.Run(argc, argv);
}
