#pragma once

#include "shell/win32/ShellOpenPipe.h"

#include <string>

// A new copy's end of shell open requests on Windows: offers a file to a
// running copy of the same user in the same session over its pipe. Blocks for
// at most the timeout; needs no message loop.
class CShellOpenClient {
public:
    enum class Result {
        Delivered,     // the running copy opens the file; this copy can end
        NoRunningCopy, // nobody listens (or not this user): open it here
        NotDelivered,  // a copy listens but did not take it in time: open it here
    };

    static constexpr unsigned long kTimeoutMs = 3000;

    // strFile (UTF-8) may be relative to the current folder; the running copy
    // gets its full path.
    static Result HandOff(const std::string& strFile,
                          const std::wstring& strPipeName = CShellOpenPipe::DefaultName(),
                          unsigned long msTimeout = kTimeoutMs);
};
