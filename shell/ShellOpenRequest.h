#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The conversation of a shell open request, the same over the Linux socket
// and the Windows pipe: the client sends the file's absolute path as a 4-byte
// big-endian length and the path's bytes (UTF-8 on Windows, the file system's
// bytes on Linux); the server answers kAccepted; the client confirms with
// kConfirmed, and only then is the file opened. A client that gives up before
// its confirmation leaves nothing behind, so a file is never opened both by
// the running copy and by a new one.
class CShellOpenRequest {
public:
    static constexpr std::size_t kMaxPathBytes = 4096;
    static constexpr std::size_t kLengthBytes = 4;
    static constexpr char kAccepted = 'K';
    static constexpr char kConfirmed = 'C';

    // True for a path the running copy can open wherever its current folder
    // is: "/..." on Linux; "X:\..." or "\\server\share..." on Windows.
    static bool IsAbsolute(std::string_view path);

    // The request for path; nothing when it is not absolute, holds a zero
    // byte or is longer than kMaxPathBytes.
    static std::optional<std::string> Encode(std::string_view path);

    // Bytes needed for a whole request at the start of buffer: 0 while the
    // length is not complete, nothing when the length is out of range.
    static std::optional<std::size_t> Size(std::string_view buffer);

    // The path of a whole request (exactly Size bytes); nothing when it is
    // not an absolute path.
    static std::optional<std::string> Decode(std::string_view request);
};
