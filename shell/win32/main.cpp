// The `vesk` program on Windows: the arguments in UTF-8 from the wide command
// line, system DPI awareness, a help or version request answered on the
// console it was started from, a file opened from Explorer handed to a
// running copy if there is one, else this copy starts its window.
#include "shell/StartupChecks.h"
#include "shell/VeskApp.h"
#include "shell/win32/ShellOpenClient.h"

#include "platform/Signals.h"
#include "platform/TestDelay.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A program of the window subsystem has no console of its own: what it has to
// say goes to its standard output when that was given to it (a file, a pipe),
// else to the console of the program that started it, if any.
void WriteToStarter(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
        DWORD mode = 0;
        if (GetConsoleMode(out, &mode)) {
            const std::wstring wide = platform::Widen(text);
            WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return; // started from Explorer: nobody to tell
    }
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        // The console's prompt was printed when the program started: the
        // answer begins on a line of its own.
        const std::wstring wide = L"\n" + platform::Widen(text);
        WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        CloseHandle(console);
    }
    FreeConsole();
}

bool IsFlag(const char* arg) {
    return arg[0] == '-' || (arg[0] == '/' && arg[1] != '\0' && arg[2] == '\0');
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Ended by the session, the program removes the file it was writing under
    // a temporary name.
    platform::RemoveTemporariesOnInterrupt();
    platform::TakeTestDelayFromEnvironment();
    // The manifest says so too; a start without it is aware all the same.
    SetProcessDPIAware();
    int argc = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(platform::Narrow(wide[i]));
    }
    LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    std::ostringstream answer;
    if (const auto code = CStartupChecks::Answer(argc, argv.data(), answer)) {
        WriteToStarter(answer.str());
        return *code;
    }
    // A start from Explorer (the file type's open command carries the flag)
    // hands its file to a running copy first; a start from a console always
    // runs its own copy. -dde asks for nothing: there is no DDE.
    const bool bFromDesktop = CStartupChecks::TakeDesktopFlag(argc, argv.data());
    if (bFromDesktop && argc > 1 && !IsFlag(argv[argc - 1]) &&
        CShellOpenClient::HandOff(argv[argc - 1]) == CShellOpenClient::Result::Delivered) {
        return 0;
    }
    // For measures of the start: the window ends as soon as its message loop
    // runs, once it is shown.
    if (GetEnvironmentVariableW(L"VESK_QUIT_WHEN_SHOWN", nullptr, 0) > 0) {
        PostQuitMessage(0);
    }
    CVeskApp app;
    return app.Run(argc, argv.data());
}
