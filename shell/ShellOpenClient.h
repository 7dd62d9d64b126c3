#pragma once

#include "shell/ShellOpenSocket.h"

#include <QString>

// A new copy's end of shell open requests: offers a file to a running copy of
// the same user. Blocks for at most the timeout; needs no event loop.
class CShellOpenClient {
public:
    enum class Result {
        Delivered,     // the running copy opens the file; this copy can end
        NoRunningCopy, // nobody listens (or not this user): open it here
        NotDelivered,  // a copy listens but did not take it in time: open it here
    };

    static constexpr int kTimeoutMs = 3000;

    // strFile may be relative to the current folder; the running copy gets it
    // absolute.
    static Result HandOff(const QString& strFile,
                          const QString& strSocketPath = CShellOpenSocket::DefaultPath(),
                          int msTimeout = kTimeoutMs);

    // True when a process of this user listens at strSocketPath.
    static bool IsListening(const QString& strSocketPath);
};
