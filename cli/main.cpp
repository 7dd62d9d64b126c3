// vesk-cli: splits a file onto disks, lists an archive, joins it back.
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/ListCommand.h"
#include "cli/Options.h"
#include "cli/PackCommand.h"
#include "cli/UnpackCommand.h"
#include "engine/Version.h"
#include "platform/Signals.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    // Ctrl+C, kill or a closed terminal remove the half-written piece or output
    // and end with 130, 143 or 129; ulimit -f fails a write as a full disk does.
    platform::RemoveTemporariesOnInterrupt();
    Options options = Options::Parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "vesk-cli: %s\nTry 'vesk-cli --help'.\n", options.error.c_str());
        return kExitUsage;
    }
    try {
        Console console(options.quiet);
        switch (options.command) {
        case Options::Command::Help:
            std::fputs(UsageText().c_str(), stdout);
            return kExitDone;
        case Options::Command::Version:
            std::puts(kVeskVersionText);
            return kExitDone;
        case Options::Command::Pack:
            return RunPackCommand(options, console);
        case Options::Command::List:
            return RunListCommand(options, console);
        case Options::Command::Unpack:
            return RunUnpackCommand(options, console);
        case Options::Command::None:
            break;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vesk-cli: %s\n", error.what());
        return kExitFailed;
    }
    return kExitUsage;
}
