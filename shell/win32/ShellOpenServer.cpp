#include "shell/win32/ShellOpenServer.h"

#include "shell/ShellOpenRequest.h"

#include "framework/win32/Win32.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

struct CShellOpenServer::CState {
    OpenHandler handler;
    // Read and written on the interface thread only: false once the server is gone.
    bool bAlive = true;
    std::wstring strName;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Held while this copy listens (see Listen).
    HANDLE listening = nullptr;
    std::thread listener;
    struct CConnection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex;
    std::list<CConnection> connections;

    ~CState() {
        if (stop != nullptr) {
            CloseHandle(stop);
        }
        if (listening != nullptr) {
            CloseHandle(listening);
        }
    }
};

namespace {

using CState = CShellOpenServer::CState;

// One connection: the request, the answer, the confirmation; then the path
// goes to the interface thread.
void Serve(const std::shared_ptr<CState>& state, HANDLE pipe) {
    const ULONGLONG deadline = CShellOpenPipe::DeadlineIn(CShellOpenServer::kConnectionTimeoutMs);
    std::optional<std::string> path;
    if (CShellOpenPipe::PeerIsSameUser(pipe, true)) {
        std::string buffer;
        for (;;) {
            const std::optional<std::string> got = CShellOpenPipe::Read(
                pipe, CShellOpenRequest::kMaxPathBytes + 8 - buffer.size(), deadline, state->stop);
            if (!got) {
                break;
            }
            buffer += *got;
            const std::optional<std::size_t> size = CShellOpenRequest::Size(buffer);
            if (!size || (*size > 0 && buffer.size() > *size)) {
                break; // out of range, or more than one request
            }
            if (*size > 0 && buffer.size() == *size) {
                if (CShellOpenPipe::Waiting(pipe) == 0) { // nothing after the one request
                    path = CShellOpenRequest::Decode(buffer);
                }
                break;
            }
        }
    }
    if (path && CShellOpenPipe::Write(pipe, std::string(1, CShellOpenRequest::kAccepted), deadline,
                                      state->stop)) {
        const std::optional<std::string> reply =
            CShellOpenPipe::Read(pipe, 2, deadline, state->stop);
        if (reply && *reply == std::string(1, CShellOpenRequest::kConfirmed)) {
            win32::PostToInterface([state, strPath = *path] {
                if (state->bAlive && state->handler) {
                    state->handler(strPath);
                }
            });
        }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

// Connections that have ended are joined; the number still running.
std::size_t Reap(CState& state) {
    std::lock_guard lock(state.mutex);
    for (auto it = state.connections.begin(); it != state.connections.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = state.connections.erase(it);
        } else {
            ++it;
        }
    }
    return state.connections.size();
}

// Waits for each client on an instance of the pipe, and makes the next
// instance before the connected one is served, so the name stays this copy's.
void ListenLoop(const std::shared_ptr<CState>& state, HANDLE pipe) {
    HANDLE connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (pipe != INVALID_HANDLE_VALUE && connected != nullptr) {
        ResetEvent(connected);
        OVERLAPPED overlapped{};
        overlapped.hEvent = connected;
        bool bConnected = ConnectNamedPipe(pipe, &overlapped) != FALSE;
        if (!bConnected) {
            const DWORD error = GetLastError();
            if (error == ERROR_PIPE_CONNECTED) {
                bConnected = true;
            } else if (error == ERROR_IO_PENDING) {
                const HANDLE events[] = {connected, state->stop};
                if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIoEx(pipe, &overlapped);
                }
                DWORD done = 0;
                bConnected = GetOverlappedResult(pipe, &overlapped, &done, TRUE) != FALSE;
            }
        }
        if (WaitForSingleObject(state->stop, 0) == WAIT_OBJECT_0) {
            CloseHandle(pipe);
            break;
        }
        HANDLE next = CShellOpenPipe::CreateInstance(state->strName, false);
        if (!bConnected || Reap(*state) >= CShellOpenServer::kMaxConnections) {
            DisconnectNamedPipe(pipe);
            CloseHandle(pipe);
        } else {
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard lock(state->mutex);
            state->connections.push_back({std::thread([state, pipe, done] {
                                              Serve(state, pipe);
                                              done->store(true);
                                          }),
                                          done});
        }
        pipe = next;
    }
    if (connected != nullptr) {
        CloseHandle(connected);
    }
}

} // namespace

CShellOpenServer::CShellOpenServer(OpenHandler handler) : m_state(std::make_shared<CState>()) {
    m_state->handler = std::move(handler);
}

CShellOpenServer::~CShellOpenServer() {
    m_state->bAlive = false;
    if (m_state->stop != nullptr) {
        SetEvent(m_state->stop);
    }
    if (m_state->listener.joinable()) {
        m_state->listener.join();
    }
    std::lock_guard lock(m_state->mutex);
    for (CState::CConnection& connection : m_state->connections) {
        connection.thread.join();
    }
    m_state->connections.clear();
    if (m_state->listening != nullptr) {
        CloseHandle(m_state->listening); // a later copy may listen now
        m_state->listening = nullptr;
    }
}

bool CShellOpenServer::Listen(const std::wstring& strPipeName) {
    if (m_state->listener.joinable() || m_state->stop == nullptr) {
        return false;
    }
    // One copy of the session listens: it holds a mutex of the pipe's name in
    // the session's own namespace. FILE_FLAG_FIRST_PIPE_INSTANCE says the
    // same of the pipe itself where it is honoured (Wine makes a second
    // instance all the same), and keeps out a pipe that anyone else made.
    const std::wstring prefix = L"\\\\.\\pipe\\";
    if (strPipeName.rfind(prefix, 0) != 0) {
        return false;
    }
    HANDLE listening =
        CreateMutexW(nullptr, FALSE, (L"Local\\" + strPipeName.substr(prefix.size())).c_str());
    if (listening == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (listening != nullptr) {
            CloseHandle(listening);
        }
        return false; // another copy takes the requests
    }
    HANDLE pipe = CShellOpenPipe::CreateInstance(strPipeName, true);
    if (pipe == INVALID_HANDLE_VALUE) {
        CloseHandle(listening);
        return false; // the name is someone else's
    }
    m_state->listening = listening;
    m_state->strName = strPipeName;
    m_state->listener = std::thread([state = m_state, pipe] { ListenLoop(state, pipe); });
    return true;
}
