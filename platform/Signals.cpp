/*
 * Sets what signals do to the process: four run a handler that removes the temporaries and exits,
 * two are ignored so that the write itself fails.
 */
#include "platform/Signals.h"

#include "platform/TemporaryFiles.h"

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

void OnInterrupt(int signal) {
    TemporaryFiles::RemoveAll();
    ::_exit(128 + signal);
}

} // namespace

void RemoveTemporariesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // All four are blocked while the handler runs, so a second one cannot interrupt the
        // removal.
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void ReportBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
