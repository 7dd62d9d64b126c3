#pragma once

#include "VeskVersion.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

// The checks `vesk` makes before it creates the application object: a help or
// version request and a missing display end the program before any window exists.
// Needs no Qt, so it runs where Qt's platform plugins cannot load.
class CStartupChecks {
public:
    static constexpr const char* kVersionText = kVeskVersionText;
    static constexpr const char* kVersionFlag = "--version";
    static constexpr const char* kHelpFlag = "--help";
    // Added by the desktop entry: the file comes from the desktop, so it is
    // offered to a running copy first.
    static constexpr const char* kDesktopFlag = "--from-desktop";

    // Reads an environment variable; nullptr when it is not set.
    using EnvLookup = std::function<const char*(const char*)>;

    // A help or version request: prints its answer on out and returns the
    // exit code; nothing when there is none.
    static std::optional<int> Answer(int argc, const char* const* argv, std::ostream& out);

    // Returns the exit code when the program must end now (after printing what
    // it has to say: Answer's, or that there is no display), or nothing when
    // start-up goes on.
    static std::optional<int> Check(int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err, const EnvLookup& env = &DefaultEnv);

    // True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or the
    // Qt platform asked for (QT_QPA_PLATFORM or -platform) needs no display server.
    static bool HasDisplay(int argc, const char* const* argv, const EnvLookup& env = &DefaultEnv);

    // The one line printed when there is no display, without the line end.
    static std::string NoDisplayMessage();

    // What --help (or -h) prints.
    static std::string HelpText();

    // Removes every kDesktopFlag from argv in place (argv[argc] stays nullptr)
    // and tells whether there was one.
    static bool TakeDesktopFlag(int& argc, char** argv);

private:
    static const char* DefaultEnv(const char* name);
};
