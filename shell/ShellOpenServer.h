#pragma once

#include "shell/ShellOpenSocket.h"

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The running copy's end of shell open requests: listens on a local socket
// that only this user can reach, takes requests only from processes of the
// same user, and passes each confirmed path to the handler, from the event
// loop, once.
class CShellOpenServer {
public:
    using OpenHandler = std::function<void(const QString& strPath)>;

    static constexpr int kConnectionTimeoutMs = 5000;
    static constexpr int kMaxConnections = 16;

    explicit CShellOpenServer(OpenHandler handler);
    ~CShellOpenServer();
    CShellOpenServer(const CShellOpenServer&) = delete;
    CShellOpenServer& operator=(const CShellOpenServer&) = delete;

    // Starts listening at strSocketPath. A socket that a copy left behind when
    // it ended is replaced; one where another copy still listens is left to it,
    // and the result is false (that copy takes the requests).
    bool Listen(const QString& strSocketPath = CShellOpenSocket::DefaultPath());

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    OpenHandler m_handler;
    std::unique_ptr<QLocalServer> m_server;
    int m_nConnections = 0;
};
