#include "platform/Signals.h"

#include "platform/TemporaryFiles.h"

#include <windows.h>

namespace platform {

namespace {

// Runs on a thread of its own while the program's threads go on. Ctrl+C and
// Ctrl+Break end the process as SIGINT does on Linux (130); closing the
// console, logging off or shutting down as SIGHUP does (129).
BOOL WINAPI OnConsoleEvent(DWORD event) {
    UINT status;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        status = 128 + 2;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        status = 128 + 1;
        break;
    default:
        return FALSE;
    }
    TemporaryFiles::LockCreation(); // held to the end: no temporary comes after
    TemporaryFiles::RemoveAll();
    ::ExitProcess(status);
}

} // namespace

void RemoveTemporariesOnInterrupt() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ReportBrokenPipes() {
    // Nothing to do: a write to a pipe whose reader has gone fails with
    // ERROR_NO_DATA, it never ends the process.
}

} // namespace platform
