#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the two ends of a shell open request share: where the socket lives,
// the peer check and the messages.
//
// The conversation: the client sends the file's absolute path as a 4-byte
// big-endian length and the path's bytes; the server answers kAccepted; the
// client confirms with kConfirmed, and only then is the file opened. A client
// that gives up before its confirmation leaves nothing behind, so a file is
// never opened both by the running copy and by a new one.
class CShellOpenSocket {
public:
    static constexpr int kMaxPathBytes = 4096;
    static constexpr char kAccepted = 'K';
    static constexpr char kConfirmed = 'C';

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
