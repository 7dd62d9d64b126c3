#include "shell/win32/ShellOpenClient.h"

#include "shell/ShellOpenRequest.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <optional>

namespace {

std::string FullPath(const std::string& path) {
    const std::wstring wide = platform::Widen(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return platform::Narrow(full);
}

// The client's end of the pipe, once a running copy of this user holds the
// other; INVALID_HANDLE_VALUE when there is none by the deadline.
HANDLE Connect(const std::wstring& name, ULONGLONG deadline) {
    for (;;) {
        // The server may learn who connects but never act as this user.
        HANDLE pipe = CreateFileW(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            return pipe;
        }
        // Every instance busy with another start: wait for the next one.
        const ULONGLONG now = GetTickCount64();
        if (GetLastError() != ERROR_PIPE_BUSY || now >= deadline ||
            !WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now))) {
            return INVALID_HANDLE_VALUE;
        }
    }
}

} // namespace

CShellOpenClient::Result CShellOpenClient::HandOff(const std::string& strFile,
                                                   const std::wstring& strPipeName,
                                                   unsigned long msTimeout) {
    if (strPipeName.empty()) {
        return Result::NoRunningCopy;
    }
    const ULONGLONG deadline = CShellOpenPipe::DeadlineIn(msTimeout);
    HANDLE pipe = Connect(strPipeName, deadline);
    if (pipe == INVALID_HANDLE_VALUE) {
        return Result::NoRunningCopy;
    }
    Result result = Result::NotDelivered;
    if (!CShellOpenPipe::PeerIsSameUser(pipe, false)) {
        result = Result::NoRunningCopy;
    } else if (const std::optional<std::string> request =
                   CShellOpenRequest::Encode(FullPath(strFile))) {
        // The running copy may bring its window to the front.
        ULONG server = 0;
        if (GetNamedPipeServerProcessId(pipe, &server)) {
            AllowSetForegroundWindow(server);
        }
        const std::optional<std::string> reply = CShellOpenPipe::Write(pipe, *request, deadline)
                                                     ? CShellOpenPipe::Read(pipe, 2, deadline)
                                                     : std::nullopt;
        if (reply && *reply == std::string(1, CShellOpenRequest::kAccepted) &&
            CShellOpenPipe::Write(pipe, std::string(1, CShellOpenRequest::kConfirmed), deadline)) {
            result = Result::Delivered;
        }
    }
    CloseHandle(pipe);
    return result;
}
