// console_probe.exe COMMAND LINE: runs the command in this console and says,
// before and after it, the console's output code page and the mode of its
// standard error, and how the command ended. Ctrl+C ends the command, never
// the probe: what the command left of the console is seen after it.
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

BOOL WINAPI KeepRunning(DWORD) {
    return TRUE;
}

void Say(const char* when) {
    DWORD mode = 0;
    ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
    std::printf("%s: code page %u, mode 0x%lx\n", when, ::GetConsoleOutputCP(),
                static_cast<unsigned long>(mode));
    std::fflush(stdout);
}

// The command line after the probe's own name.
std::wstring CommandAfterName(const wchar_t* line) {
    const wchar_t* at = line;
    if (*at == L'"') {
        ++at;
        while (*at != L'\0' && *at != L'"') {
            ++at;
        }
        if (*at == L'"') {
            ++at;
        }
    } else {
        while (*at != L'\0' && *at != L' ' && *at != L'\t') {
            ++at;
        }
    }
    while (*at == L' ' || *at == L'\t') {
        ++at;
    }
    return at;
}

} // namespace

int main() {
    ::SetConsoleCtrlHandler(KeepRunning, TRUE);
    std::wstring command = CommandAfterName(::GetCommandLineW());
    Say("before");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::printf("cannot start: error %lu\n", static_cast<unsigned long>(::GetLastError()));
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::printf("status %lu\n", static_cast<unsigned long>(status));
    Say("after");
    return 0;
}
