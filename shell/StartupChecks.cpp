/*
 * Decides from the arguments and the environment whether the program ends before its window. Check
 * lets Answer look for a help or version flag first, so both work without a display, and only then
 * asks HasDisplay, which tries the display variables, the platform argument and QT_QPA_PLATFORM in
 * that order. An exit code means stop, nullopt means go on. TakeDesktopFlag stands apart from this
 * path and edits the caller's argument array itself.
 */
#include "shell/StartupChecks.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// Qt's platform plugins that talk to a display server; every other plugin
// (offscreen, minimal, vnc, linuxfb, eglfs...) works without one.
bool NeedsDisplayServer(std::string_view platform) {
    platform = platform.substr(0, platform.find(':')); // drop "name:option=value"
    // An empty name counts as needing a display, so an empty entry in a list never lets the start
    // go on by itself. The prefix also takes in names such as wayland-egl.
    return platform.empty() || platform == "xcb" || platform.starts_with("wayland");
}

// QT_QPA_PLATFORM may list fallbacks separated by ';': one that needs no
// display server is enough.
bool AnyWithoutDisplayServer(std::string_view list) {
    while (true) {
        const size_t end = list.find(';');
        // For "xcb;offscreen", end is 3: xcb needs a display, four characters are dropped, and
        // offscreen then gives true. In the last entry end is npos, and substr takes all that is
        // left.
        if (!NeedsDisplayServer(list.substr(0, end))) {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        list.remove_prefix(end + 1);
    }
}

// The value of "-platform NAME" (or "--platform NAME", "-platform=NAME") on the
// command line, which Qt prefers to QT_QPA_PLATFORM; nullptr when absent.
const char* PlatformArgument(int argc, const char* const* argv) {
    // The search goes on after a match, so the last platform given wins. A bare -platform at the
    // end of the line has no value and is ignored. The result points into argv: for
    // "-platform=offscreen" it skips nine characters and the equals sign.
    const char* found = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        for (std::string_view name : {"-platform", "--platform"}) {
            if (arg == name && i + 1 < argc) {
                found = argv[i + 1];
            } else if (arg.starts_with(name) && arg.size() > name.size() &&
                       arg[name.size()] == '=') {
                found = argv[i] + name.size() + 1;
            }
        }
    }
    return found;
}

} // namespace

const char* CStartupChecks::DefaultEnv(const char* name) {
    return std::getenv(name);
}

std::string CStartupChecks::NoDisplayMessage() {
    return "vesk: no display found (DISPLAY and WAYLAND_DISPLAY are unset); to work without a "
           "window use vesk-cli, e.g. vesk-cli --help";
}

std::string CStartupChecks::HelpText() {
#ifdef _WIN32
    return "Usage: vesk [FILE.vsk]\n"
           "       vesk --help | --version\n"
           "\n"
           "Opens the Vesk window, which splits a file onto removable disks and joins it\n"
           "back; with FILE.vsk, opens that archive. Started from a console, it is a copy\n"
           "of its own; a file opened from Explorer goes to the Vesk already running.\n"
           "\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "To work without a window, use vesk-cli (vesk-cli --help).\n";
#else
    return "Usage: vesk [FILE.vsk]\n"
           "       vesk --help | --version\n"
           "\n"
           "Opens the Vesk window, which splits a file onto removable disks and joins it\n"
           "back; with FILE.vsk, opens that archive.\n"
           "\n"
           "  --help     print this help and exit, without a display\n"
           "  --version  print the version and exit, without a display\n"
           "\n"
           "Qt's own options, such as -platform NAME, are taken as well. To work without\n"
           "a window, use vesk-cli (vesk-cli --help). See vesk(1) and vesk-cli(1).\n";
#endif
}

bool CStartupChecks::HasDisplay(int argc, const char* const* argv, const EnvLookup& env) {
    if (IsSet(env("DISPLAY")) || IsSet(env("WAYLAND_DISPLAY"))) {
        return true;
    }
    // A platform on the command line settles the answer, even an empty one:
    // QT_QPA_PLATFORM=offscreen does not help after -platform xcb.
    if (const char* platform = PlatformArgument(argc, argv)) {
        return !NeedsDisplayServer(platform);
    }
    const char* platforms = env("QT_QPA_PLATFORM");
    return IsSet(platforms) && AnyWithoutDisplayServer(platforms);
}

std::optional<int> CStartupChecks::Answer(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kVersionFlag) == 0) {
            out << kVersionText << '\n';
            out.flush();
            return EXIT_SUCCESS;
        }
        if (std::strcmp(argv[i], kHelpFlag) == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << HelpText();
            out.flush();
            return EXIT_SUCCESS;
        }
    }
    return std::nullopt;
}

std::optional<int> CStartupChecks::Check(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, const EnvLookup& env) {
    if (const auto code = Answer(argc, argv, out)) {
        return code;
    }
    if (!HasDisplay(argc, argv, env)) {
        err << NoDisplayMessage() << '\n';
        err.flush();
        return EXIT_FAILURE;
    }
    return std::nullopt;
}

bool CStartupChecks::TakeDesktopFlag(int& argc, char** argv) {
    bool bFound = false;
    // The next free slot; it never passes i, so the array can be packed in place: vesk
    // --from-desktop a.vsk becomes vesk a.vsk with argc 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kDesktopFlag) == 0) {
            bFound = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    // With argc 0 there is no program name to keep, yet kept is 1 and must not become the count.
    if (argc > 0) {
        argc = kept;
        argv[argc] = nullptr;
    }
    return bFound;
}
