#pragma once

#include "shell/ShellOpenRequest.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the two ends of a shell open request share on Linux: where the socket
// lives, the peer check and the messages (the conversation is
// CShellOpenRequest's).
class CShellOpenSocket {
public:
    static constexpr int kMaxPathBytes = static_cast<int>(CShellOpenRequest::kMaxPathBytes);
    static constexpr char kAccepted = CShellOpenRequest::kAccepted;
    static constexpr char kConfirmed = CShellOpenRequest::kConfirmed;

    // $XDG_RUNTIME_DIR/vesk-shell-open, or the same name in /tmp/vesk-UID
    // (made 0700) when XDG_RUNTIME_DIR is unset or not the user's own private
    // folder. Empty when no such folder can be had.
    static QString DefaultPath();

    // True when the process at the other end of the connected socket runs as
    // the same user as this one.
    static bool PeerIsSameUser(qintptr socketDescriptor);

    // The request for strAbsolutePath; nothing when it cannot be sent.
    static std::optional<QByteArray> EncodeRequest(const QString& strAbsolutePath);

    // Bytes needed for a whole request at the start of buffer: 0 while the
    // length is not complete, nothing when the length is out of range.
    static std::optional<qsizetype> RequestSize(const QByteArray& buffer);

    // The path of a whole request (exactly RequestSize bytes); nothing when it is
    // not an absolute path.
    static std::optional<QString> DecodeRequest(const QByteArray& request);

private:
    static bool IsPrivateFolder(const QByteArray& path);
};
