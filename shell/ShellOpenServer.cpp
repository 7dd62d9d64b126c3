/*
 * Accepts local connections and takes each through a two-stage exchange whose state sits in
 * properties on the socket. Bytes gather under kBufferProperty until a whole request is there;
 * then the decoded path goes under kPathProperty and the accepting byte is sent. The presence of
 * that path makes OnReadyRead treat the next bytes as the confirmation, which alone leads to the
 * handler. Signals and timers drive the exchange, so it needs a running event loop; refused,
 * finished or late connections end in Drop.
 */
#include "shell/ShellOpenServer.h"

#include "shell/ShellOpenClient.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <sys/stat.h>

#include <utility>

namespace {

// Per-connection state, kept on the socket itself.
constexpr char kBufferProperty[] = "vesk_request";
constexpr char kPathProperty[] = "vesk_path";

// lstat does not follow links, so a symbolic link to a socket does not count.
bool IsSocketFile(const QString& strPath) {
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

CShellOpenServer::CShellOpenServer(OpenHandler handler)
    : m_handler(std::move(handler)), m_server(std::make_unique<QLocalServer>()) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this] { OnNewConnection(); });
}

CShellOpenServer::~CShellOpenServer() = default;

bool CShellOpenServer::Listen(const QString& strSocketPath) {
    if (strSocketPath.isEmpty() || m_server->isListening()) {
        return false;
    }
    // Listening puts a new socket in place of an old one, so look first.
    if (IsSocketFile(strSocketPath)) {
        if (CShellOpenClient::IsListening(strSocketPath)) {
            return false; // another copy takes the requests
        }
        // Without the probe above, this would take the path away from a copy that still listens.
        QLocalServer::removeServer(strSocketPath); // left by a copy that ended
    }
    return m_server->listen(strSocketPath);
}

void CShellOpenServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        ++m_nConnections;
        // Counted down on destruction, not on disconnection: a dropped socket holds its place
        // until deleteLater has taken effect.
        QObject::connect(socket, &QObject::destroyed, m_server.get(), [this] { --m_nConnections; });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_nConnections > kMaxConnections ||
            !CShellOpenSocket::PeerIsSameUser(socket->socketDescriptor())) {
            Drop(socket);
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [this, socket] { OnReadyRead(socket); });
        // Set once per connection and not restarted by traffic, so it bounds the whole exchange;
        // with the socket as its context it ends when the socket does.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [this, socket] {
            socket->waitForReadyRead(0); // what came during a stall of this copy still counts
            Drop(socket);
        });
        // Bytes that came before readyRead was connected may raise no further signal.
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void CShellOpenServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->property(kPathProperty).isValid()) {
        // Accepted: the one byte left to come is the confirmation.
        const QByteArray reply = socket->readAll();
        if (reply.isEmpty()) {
            return;
        }
        const QString strPath = socket->property(kPathProperty).toString();
        Drop(socket);
        if (reply.size() == 1 && reply[0] == CShellOpenSocket::kConfirmed && m_handler) {
            // From the event loop, not from inside this socket's signal.
            QTimer::singleShot(0, m_server.get(), [this, strPath] { m_handler(strPath); });
        }
        return;
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Leaves room for 8 bytes beyond the longest path, 4 of them the length, so that surplus bytes
    // show up in the checks below.
    buffer += socket->read(CShellOpenSocket::kMaxPathBytes + 8 - buffer.size());
    const std::optional<qsizetype> size = CShellOpenSocket::RequestSize(buffer);
    if (!size || (*size > 0 && buffer.size() > *size) || socket->bytesAvailable() > 0) {
        Drop(socket); // out of range, or more than one request
        return;
    }
    if (*size == 0 || buffer.size() < *size) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const std::optional<QString> path = CShellOpenSocket::DecodeRequest(buffer);
    if (!path) {
        Drop(socket);
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    socket->setProperty(kPathProperty, *path);
    socket->write(&CShellOpenSocket::kAccepted, 1);
    socket->flush();
}

// readyRead is cut first so that closing cannot re-enter OnReadyRead. Deletion is left to the
// event loop because Drop also runs inside the socket's own signal.
void CShellOpenServer::Drop(QLocalSocket* socket) {
    QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}
