// vesk-cli: splits a file onto disks, lists an archive, joins it back.
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/ListCommand.h"
#include "cli/Options.h"
#include "cli/PackCommand.h"
#include "cli/UnpackCommand.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    Options options = Options::Parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "vesk-cli: %s\nTry 'vesk-cli --help'.\n", options.error.c_str());
        return kExitUsage;
    }
    try {
        Console console(options.quiet);
        switch (options.command) {
        case Options::Command::Help:
            std::fputs(UsageText(), stdout);
            return kExitDone;
        case Options::Command::Version:
            std::puts("Vesk Version 1.23");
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
