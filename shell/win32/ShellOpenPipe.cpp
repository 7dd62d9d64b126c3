/*
 * Names and makes the pipe, checks who is at its other end, and runs reads and writes that end by
 * a deadline. DefaultName and CreateInstance both build on CurrentUserSid, one for the name and
 * one for the access rule, so without a SID neither gives a usable result. Read and Write start an
 * overlapped operation and leave the waiting to Finish. The deadline is a point in time, not a
 * length, so a caller such as Serve can pass one value to a whole conversation and its steps share
 * the time.
 */
#include "shell/win32/ShellOpenPipe.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

namespace {

// The user of a process, as its token tells it; empty on failure.
std::vector<BYTE> ProcessUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    // Called without a buffer to learn the size: the call fails but fills in size, which stays 0
    // if the token tells nothing.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    const bool ok =
        size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size) != FALSE;
    CloseHandle(token);
    if (!ok) {
        return {};
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    if (!IsValidSid(sid)) {
        return {};
    }
    // The SID lies inside info, which ends with this function, so its bytes are copied out. As
    // plain bytes, two users can also be compared with ==.
    const auto* first = static_cast<const BYTE*>(sid);
    return {first, first + GetLengthSid(sid)};
}

// A process that has ended or cannot be opened gives an empty result, which PeerIsSameUser takes
// as a different user.
std::vector<BYTE> ProcessUser(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    std::vector<BYTE> user = ProcessUser(process);
    CloseHandle(process);
    return user;
}

// Waits for an overlapped operation that went pending; cancels it when the
// deadline passes or stop is set.
bool Finish(HANDLE pipe, OVERLAPPED& overlapped, ULONGLONG deadline, HANDLE stop, DWORD& done) {
    const HANDLE events[] = {overlapped.hEvent, stop};
    const ULONGLONG now = GetTickCount64();
    // The subtraction is unsigned: with a deadline of 5000 and a now of 5200 it would wrap to a
    // wait of about 49 days. A wait of 0 still accepts an operation that has already completed.
    const DWORD wait = deadline > now ? static_cast<DWORD>(deadline - now) : 0;
    // The operation's event comes first, so it wins when both are set. Without a stop event the
    // count is 1 and the null handle is not waited on.
    const DWORD woke = WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, wait);
    if (woke != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
    }
    // Waits for the cancelled operation too: the buffer is the caller's.
    return GetOverlappedResult(pipe, &overlapped, &done, TRUE) != FALSE && woke == WAIT_OBJECT_0;
}

// Owns an event for one Read or Write; h is null if it could not be made, which the users check.
// It is a manual-reset event, so the signal that wakes Finish is still there for
// GetOverlappedResult. A copy would close the same handle twice.
struct CEvent {
    CEvent() : h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CEvent() {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    HANDLE h;
};

} // namespace

std::wstring CShellOpenPipe::CurrentUserSid() {
    std::vector<BYTE> user = ProcessUser(GetCurrentProcess());
    LPWSTR text = nullptr;
    if (user.empty() || !ConvertSidToStringSidW(user.data(), &text)) {
        return {};
    }
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

std::wstring CShellOpenPipe::DefaultName() {
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) {
        return {};
    }
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\Vesk.ShellOpen." + sid + L"." + std::to_wstring(session);
}

// An empty name, as DefaultName gives on failure, ends here and does not reach the system.
HANDLE CShellOpenPipe::CreateInstance(const std::wstring& name, bool bFirst) {
    const std::wstring sid = CurrentUserSid();
    if (name.empty() || sid.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    // Protected: no entries inherited; the user alone has every right.
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    // For the first instance only: with this flag, a further instance of the same name would fail,
    // so ListenLoop passes false.
    if (bFirst) {
        openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    }
    HANDLE pipe = CreateNamedPipeW(name.c_str(), openMode,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
    // The descriptor is read through attributes while the pipe is made, so it is freed only now.
    LocalFree(descriptor);
    return pipe;
}

bool CShellOpenPipe::PeerIsSameUser(HANDLE pipe, bool bServerEnd) {
    ULONG peer = 0;
    const BOOL got = bServerEnd ? GetNamedPipeClientProcessId(pipe, &peer)
                                : GetNamedPipeServerProcessId(pipe, &peer);
    if (!got || peer == 0) {
        return false;
    }
    // If neither user could be read, both would be empty and equal, so an empty one of our own
    // counts as a mismatch.
    const std::vector<BYTE> mine = ProcessUser(GetCurrentProcess());
    const std::vector<BYTE> theirs = ProcessUser(peer);
    return !mine.empty() && mine == theirs;
}

ULONGLONG CShellOpenPipe::DeadlineIn(DWORD msTimeout) {
    return GetTickCount64() + msTimeout;
}

std::optional<std::string> CShellOpenPipe::Read(HANDLE pipe, std::size_t maxBytes,
                                                ULONGLONG deadline, HANDLE stop) {
    CEvent event;
    if (event.h == nullptr || maxBytes == 0) {
        return std::nullopt;
    }
    std::string bytes(maxBytes, '\0');
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.h;
    DWORD done = 0;
    // The count pointer is null because the operation is overlapped; Finish gets the count, also
    // when the read completes at once. A read may bring less than maxBytes: 3 bytes of 10 give a
    // string of 3, and the caller reads on.
    if (!ReadFile(pipe, bytes.data(), static_cast<DWORD>(maxBytes), nullptr, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            return std::nullopt;
        }
    }
    if (!Finish(pipe, overlapped, deadline, stop, done) || done == 0) {
        return std::nullopt;
    }
    bytes.resize(done);
    return bytes;
}

bool CShellOpenPipe::Write(HANDLE pipe, std::string_view bytes, ULONGLONG deadline, HANDLE stop) {
    CEvent event;
    // A write may take only part: if 4 of 10 bytes go out, the next round sends the other 6 under
    // the same deadline. Empty bytes succeed without touching the pipe.
    while (!bytes.empty()) {
        if (event.h == nullptr) {
            return false;
        }
        ResetEvent(event.h);
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.h;
        DWORD done = 0;
        if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                       &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        if (!Finish(pipe, overlapped, deadline, stop, done) || done == 0) {
            return false;
        }
        bytes.remove_prefix(done);
    }
    return true;
}

// Looks without taking the bytes out. A 0 may also mean a broken pipe; Serve finds that out at its
// next Write.
DWORD CShellOpenPipe::Waiting(HANDLE pipe) {
    DWORD available = 0;
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) ? available : 0;
}
