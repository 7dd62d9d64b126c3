/*
 * Finds a folder for the socket that only this user can enter, asks the kernel which user runs the
 * process at the other end, and carries requests between Qt's strings and CShellOpenRequest. The
 * limits and layout of a message are left to that class; the code here converts types and passes
 * its refusals on as nullopt. Nothing is kept between calls.
 */
#include "shell/ShellOpenSocket.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kSocketName[] = "/vesk-shell-open";
} // namespace

bool CShellOpenSocket::IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    // lstat looks at a link itself, so a path that ends in a symbolic link fails S_ISDIR even when
    // the link leads to a private folder. The mask 077 refuses any permission for group or others:
    // 0700 passes, 0750 does not.
    return !path.isEmpty() && path.startsWith('/') && ::lstat(path.constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString CShellOpenSocket::DefaultPath() {
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtimeDir)) {
        return QFile::decodeName(runtimeDir) + QLatin1String(kSocketName);
    }
    const QByteArray fallback = "/tmp/vesk-" + QByteArray::number(::geteuid());
    ::mkdir(fallback.constData(), 0700); // may exist already: checked below
    if (IsPrivateFolder(fallback)) {
        return QFile::decodeName(fallback) + QLatin1String(kSocketName);
    }
    return {};
}

bool CShellOpenSocket::PeerIsSameUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // getsockopt writes the filled length back to size; an answer of another length counts as no
    // match.
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

std::optional<QByteArray> CShellOpenSocket::EncodeRequest(const QString& strAbsolutePath) {
    const std::optional<std::string> request =
        CShellOpenRequest::Encode(QFile::encodeName(strAbsolutePath).toStdString());
    if (!request) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(*request);
}

std::optional<qsizetype> CShellOpenSocket::RequestSize(const QByteArray& buffer) {
    const std::optional<std::size_t> size =
        CShellOpenRequest::Size(std::string_view(buffer.constData(), buffer.size()));
    if (!size) {
        return std::nullopt;
    }
    return static_cast<qsizetype>(*size);
}

std::optional<QString> CShellOpenSocket::DecodeRequest(const QByteArray& request) {
    const std::optional<std::string> path =
        CShellOpenRequest::Decode(std::string_view(request.constData(), request.size()));
    if (!path) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(*path));
}
