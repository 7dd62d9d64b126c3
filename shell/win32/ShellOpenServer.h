#pragma once

#include "shell/win32/ShellOpenPipe.h"

#include <functional>
#include <memory>
#include <string>

// The running copy's end of shell open requests on Windows: listens on a pipe
// that only this user can open, takes requests only from processes of the
// same user, and passes each confirmed path (UTF-8) to the handler, on the
// interface thread from its message loop, once. A thread of its own waits for
// the connections; each connection has its own for at most
// kConnectionTimeoutMs.
class CShellOpenServer {
public:
    using OpenHandler = std::function<void(const std::string& strPath)>;

    static constexpr unsigned long kConnectionTimeoutMs = 5000;
    static constexpr int kMaxConnections = 16;

    explicit CShellOpenServer(OpenHandler handler);
    // Stops listening and waits for the threads; a path confirmed but not yet
    // passed on is dropped.
    ~CShellOpenServer();
    CShellOpenServer(const CShellOpenServer&) = delete;
    CShellOpenServer& operator=(const CShellOpenServer&) = delete;

    // Starts listening on the pipe strPipeName. When the name is taken (by
    // another copy, which then takes the requests, or by anyone else) the
    // result is false and nothing listens here.
    bool Listen(const std::wstring& strPipeName = CShellOpenPipe::DefaultName());

    // What the server's threads share with it (ShellOpenServer.cpp).
    struct CState;

private:
    std::shared_ptr<CState> m_state;
};
