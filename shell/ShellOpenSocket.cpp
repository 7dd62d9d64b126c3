#include "shell/ShellOpenSocket.h"

#include <QFile>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kSocketName[] = "/vesk-shell-open";
constexpr qsizetype kLengthBytes = 4;
} // namespace

bool CShellOpenSocket::IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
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
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

std::optional<QByteArray> CShellOpenSocket::EncodeRequest(const QString& strAbsolutePath) {
    const QByteArray path = QFile::encodeName(strAbsolutePath);
    if (!path.startsWith('/') || path.size() > kMaxPathBytes || path.contains('\0')) {
        return std::nullopt;
    }
    QByteArray request(kLengthBytes, '\0');
    qToBigEndian(static_cast<quint32>(path.size()), request.data());
    return request + path;
}

std::optional<qsizetype> CShellOpenSocket::RequestSize(const QByteArray& buffer) {
    if (buffer.size() < kLengthBytes) {
        return 0;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length == 0 || length > kMaxPathBytes) {
        return std::nullopt;
    }
    return kLengthBytes + static_cast<qsizetype>(length);
}

std::optional<QString> CShellOpenSocket::DecodeRequest(const QByteArray& request) {
    const std::optional<qsizetype> size = RequestSize(request);
    if (!size || *size == 0 || *size != request.size()) {
        return std::nullopt;
    }
    const QByteArray path = request.mid(kLengthBytes);
    if (!path.startsWith('/') || path.contains('\0')) {
        return std::nullopt;
    }
    return QFile::decodeName(path);
}
