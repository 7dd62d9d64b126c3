#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the two ends of a shell open request share on Windows: the pipe's name,
// the pipe made so that only this user can open it, the check that the other
// end runs as this user, and reads and writes that give up at a deadline (the
// conversation is CShellOpenRequest's). Handles are the system's HANDLE; the
// header leaves <windows.h> out, which the framework's headers must precede.
class CShellOpenPipe {
public:
    using Handle = void*;

    // "\\.\pipe\Vesk.ShellOpen.<the user's SID>.<the session's number>": one
    // running copy of each user in each session takes the requests of that
    // user's later starts in the same session. Empty when the user's SID
    // cannot be had.
    static std::wstring DefaultName();

    // The process's user as a SID string ("S-1-5-21-..."); empty on failure.
    static std::wstring CurrentUserSid();

    // A new instance of the pipe for the server, overlapped, local clients
    // only, with a security descriptor that lets only this user in. With
    // bFirst, FILE_FLAG_FIRST_PIPE_INSTANCE: it fails when the name is taken
    // already (by another copy, or by anyone else). INVALID_HANDLE_VALUE on
    // failure.
    static Handle CreateInstance(const std::wstring& name, bool bFirst);

    // True when the process at the other end of the connected pipe runs as
    // the same user as this one (bServerEnd: this is the server's end).
    static bool PeerIsSameUser(Handle pipe, bool bServerEnd);

    // A tick count (GetTickCount64) msTimeout from now.
    static unsigned long long DeadlineIn(unsigned long msTimeout);

    // One read of at most maxBytes on an overlapped handle; nothing when it
    // fails, the other end closes, the deadline passes or stop is set.
    static std::optional<std::string> Read(Handle pipe, std::size_t maxBytes,
                                           unsigned long long deadline, Handle stop = nullptr);
    // All of bytes written on an overlapped handle by the deadline.
    static bool Write(Handle pipe, std::string_view bytes, unsigned long long deadline,
                      Handle stop = nullptr);
    // Bytes waiting to be read; 0 on failure.
    static unsigned long Waiting(Handle pipe);
};
