#include "cli/StandardStreams.h"

#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <thread>

#include <windows.h>

#include <shellapi.h>

namespace {

// The console's input once standard input carries data (AnswersFromTerminal).
HANDLE g_answers = nullptr;

HANDLE HandleOf(StandardStreams::Stream stream) {
    switch (stream) {
    case StandardStreams::Stream::Input:
        return g_answers != nullptr ? g_answers : ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStreams::Stream::Output:
        return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStreams::Stream::Error:
        break;
    }
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// How the console was before Prepare, for the exit.
UINT g_outputCodePage = 0;
DWORD g_errorMode = 0;
bool g_errorModeChanged = false;
bool g_drawsProgress = false;

void RestoreConsole() {
    if (g_outputCodePage != 0) {
        ::SetConsoleOutputCP(g_outputCodePage);
    }
    if (g_errorModeChanged) {
        ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), g_errorMode);
    }
}

// Ctrl+C, Ctrl+Break or a closed console end the process without the C
// library's exit: the console gets its code page and mode back first. The
// handler that removes the temporaries and ends the process comes after.
BOOL WINAPI RestoreConsoleFirst(DWORD) {
    RestoreConsole();
    return FALSE;
}

// Standard input is read by a thread of its own, so that a wait for a line
// can end after a while (neither a pipe nor a console can be polled as a
// POSIX descriptor is). It reads ahead what a pipe gives; the bytes wait here
// for the next question. Never destroyed: the thread may still be blocked in a
// read while the process exits.
struct InputReader {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
    bool started = false;

    void Run() {
        const HANDLE input = HandleOf(StandardStreams::Stream::Input);
        const bool console = IsConsole(input);
        for (;;) {
            std::string chunk;
            bool end = input == nullptr || input == INVALID_HANDLE_VALUE;
            if (!end && console) {
                // Typed text in UTF-16, whatever the console's code page.
                wchar_t typed[1024];
                DWORD chars = 0;
                end = !::ReadConsoleW(input, typed, 1024, &chars, nullptr) || chars == 0 ||
                      typed[0] == L'\x1A'; // Ctrl+Z ends the input
                chunk = platform::Narrow(std::wstring(typed, end ? 0 : chars));
            } else if (!end) {
                char buffer[4096];
                DWORD n = 0;
                end = !::ReadFile(input, buffer, sizeof buffer, &n, nullptr) || n == 0;
                chunk.assign(buffer, end ? 0 : n);
            }
            const std::lock_guard<std::mutex> lock(mutex);
            bytes += chunk;
            ended = end;
            arrived.notify_all();
            if (end) {
                return;
            }
        }
    }
};

InputReader& Reader() {
    static InputReader* reader = new InputReader;
    return *reader;
}

HANDLE Output() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return out == nullptr || out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK
               ? nullptr
               : out;
}

// Which file a handle holds: its volume's serial number and its file ID there.
// Standard output that Wine made of a Linux file has serial number 0 and
// gives no BY_HANDLE_FILE_INFORMATION, but its ID.
bool IdOf(HANDLE handle, FILE_ID_INFO& id) {
    return ::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0;
}

} // namespace

void StandardStreams::Prepare() {
    // No box asks for a disk ("There is no disk in the drive") or says that a
    // file could not be opened, in any thread: the call fails and says why.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (IsConsole(HandleOf(Stream::Output)) || IsConsole(HandleOf(Stream::Error))) {
        g_outputCodePage = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
    const HANDLE error = HandleOf(Stream::Error);
    DWORD mode = 0;
    if (IsConsole(error) && ::GetConsoleMode(error, &mode)) {
        g_errorMode = mode;
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
            g_drawsProgress = true;
        } else if (::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            g_errorModeChanged = true;
            g_drawsProgress = true;
        }
    }
    std::atexit(RestoreConsole);
    // Handlers run last set, first: this one before the one that ends the process.
    ::SetConsoleCtrlHandler(RestoreConsoleFirst, TRUE);
}

bool StandardStreams::Write(std::FILE* stream, const std::string& text) {
    const HANDLE handle = HandleOf(stream == stdout ? Stream::Output : Stream::Error);
    if (!IsConsole(handle)) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    std::fflush(stream);
    const std::wstring wide = platform::Widen(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const auto chars = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 20));
        if (!::WriteConsoleW(handle, wide.data() + done, chars, &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

std::vector<std::string> StandardStreams::Arguments(int argc, char* argv[]) {
    // The C runtime gives main the arguments in the ANSI code page, which
    // cannot hold every name: the wide command line can.
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i) {
            arguments.push_back(platform::Narrow(wide[i]));
        }
        ::LocalFree(wide);
        return arguments;
    }
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StandardStreams::AnswersFromTerminal() {
    const HANDLE console =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return false;
    }
    g_answers = console; // kept open to the exit
    return true;
}

bool StandardStreams::IsTerminal(Stream stream) {
    return IsConsole(HandleOf(stream));
}

bool StandardStreams::ErrorDrawsProgress() {
    return g_drawsProgress;
}

long StandardStreams::ReadInput(char* buffer, std::size_t size, int waitMilliseconds) {
    InputReader& reader = Reader();
    std::unique_lock<std::mutex> lock(reader.mutex);
    if (!reader.started) {
        reader.started = true;
        std::thread([&reader] { reader.Run(); }).detach();
    }
    auto ready = [&reader] { return !reader.bytes.empty() || reader.ended; };
    if (waitMilliseconds < 0) {
        reader.arrived.wait(lock, ready);
    } else if (!reader.arrived.wait_for(lock, std::chrono::milliseconds(waitMilliseconds), ready)) {
        return -1;
    }
    const std::size_t n = std::min(size, reader.bytes.size());
    std::memcpy(buffer, reader.bytes.data(), n);
    reader.bytes.erase(0, n);
    return static_cast<long>(n);
}

bool StandardStreams::OutputIsFile() {
    return Output() != nullptr;
}

bool StandardStreams::OutputIsFile(const std::string& path) {
    FILE_ID_INFO out{};
    const HANDLE output = Output();
    if (output == nullptr || !IdOf(output, out)) {
        return false;
    }
    HANDLE handle = ::CreateFileW(platform::WidenPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILE_ID_INFO id{};
    const bool known = IdOf(handle, id);
    ::CloseHandle(handle);
    // A serial number of 0 is not known: the file ID alone decides, and a
    // false alarm only sends the bytes elsewhere.
    return known &&
           (id.VolumeSerialNumber == out.VolumeSerialNumber || id.VolumeSerialNumber == 0 ||
            out.VolumeSerialNumber == 0) &&
           std::memcmp(&id.FileId, &out.FileId, sizeof id.FileId) == 0;
}

bool StandardStreams::SyncOutput(std::string& reason) {
    const HANDLE output = Output();
    if (output == nullptr || ::FlushFileBuffers(output)) {
        return true;
    }
    reason = platform::SystemMessage(::GetLastError());
    return false;
}
