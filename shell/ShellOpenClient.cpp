/*
 * Runs the sending end of a shell open request over a local socket with blocking waits, in a fixed
 * order: connect and check the peer's user, send the path, read a one-byte answer, send the
 * confirmation. A failure before the last step withholds the confirmation, without which the
 * server opens nothing.
 */
#include "shell/ShellOpenClient.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

namespace {

bool ConnectToSameUser(QLocalSocket& socket, const QString& strSocketPath, int msTimeout) {
    if (strSocketPath.isEmpty()) {
        return false;
    }
    socket.connectToServer(strSocketPath);
    return socket.waitForConnected(msTimeout) &&
           CShellOpenSocket::PeerIsSameUser(socket.socketDescriptor());
}

} // namespace

bool CShellOpenClient::IsListening(const QString& strSocketPath) {
    QLocalSocket socket;
    const bool bListening = ConnectToSameUser(socket, strSocketPath, 500);
    // Closes with no byte sent, so the listener sees a connection that asks for nothing.
    socket.abort();
    return bListening;
}

CShellOpenClient::Result CShellOpenClient::HandOff(const QString& strFile,
                                                   const QString& strSocketPath, int msTimeout) {
    // Started before connecting, so time spent there shortens the waits that follow.
    const QDeadlineTimer deadline(msTimeout);
    QLocalSocket socket;
    if (!ConnectToSameUser(socket, strSocketPath, msTimeout)) {
        return Result::NoRunningCopy;
    }
    const std::optional<QByteArray> request =
        CShellOpenSocket::EncodeRequest(QFileInfo(strFile).absoluteFilePath());
    if (!request) {
        return Result::NotDelivered;
    }
    socket.write(*request);
    // One wait may cover only part of the request.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            return Result::NotDelivered;
        }
    }
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        return Result::NotDelivered;
    }
    const QByteArray reply = socket.readAll();
    if (reply.size() != 1 || reply[0] != CShellOpenSocket::kAccepted) {
        return Result::NotDelivered;
    }
    // No answer follows this byte: Delivered means that it was written.
    socket.write(&CShellOpenSocket::kConfirmed, 1);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return Result::NotDelivered;
    }
    socket.disconnectFromServer();
    return Result::Delivered;
}
