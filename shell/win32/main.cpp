// The `vesk` program on Windows: the arguments in UTF-8 from the wide command
// line, system DPI awareness, then the window.
#include "shell/VeskApp.h"

#include "platform/Signals.h"
#include "platform/TestDelay.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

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
    CVeskApp app;
    return app.Run(argc, argv.data());
}
