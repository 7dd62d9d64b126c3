// vesk-cli: splits a file onto disks, lists an archive, checks it, joins it back.
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/ListCommand.h"
#include "cli/Options.h"
#include "cli/PackCommand.h"
#include "cli/ProtectCommand.h"
#include "cli/RepairCommand.h"
#include "cli/StandardStreams.h"
#include "cli/UnpackCommand.h"
#include "cli/VerifyCommand.h"
#include "platform/MountedVolumes.h"
#include "platform/Signals.h"
#include "platform/TestDelay.h"

#include "VeskVersion.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Test seam only, not for users and not in the manual: the tests of vesk-cli
// give it a mount table, a /sys/dev/block, a /dev/disk/by-label and the places
// below which a mount counts as removable (folders separated by ':') of their
// own, so that disks can come and go between two questions. Read once, here.
void TakeVolumeSourcesFromTests() {
    const char* mountInfo = std::getenv("VESK_TEST_MOUNTINFO");
    const char* sysDevBlock = std::getenv("VESK_TEST_SYS_DEV_BLOCK");
    const char* byLabel = std::getenv("VESK_TEST_BY_LABEL");
    const char* places = std::getenv("VESK_TEST_REMOVABLE_PLACES");
    if (mountInfo == nullptr && sysDevBlock == nullptr && byLabel == nullptr && places == nullptr) {
        return;
    }
    platform::MountedVolumes::Sources sources;
    if (mountInfo != nullptr) {
        sources.mountInfo = mountInfo;
    }
    if (sysDevBlock != nullptr) {
        sources.sysDevBlock = sysDevBlock;
    }
    if (byLabel != nullptr) {
        sources.byLabel = byLabel;
    }
    if (places != nullptr) {
        sources.removablePlaces.clear();
        std::string list = places;
        std::string::size_type start = 0;
        while (start <= list.size()) {
            auto end = list.find(':', start);
            std::string place = list.substr(start, end == std::string::npos ? end : end - start);
            if (!place.empty()) {
                // A place is a folder: /x/media must not take in /x/mediaeval.
                sources.removablePlaces.push_back(place.back() == '/' ? place : place + '/');
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    platform::MountedVolumes::SetSources(sources);
}

} // namespace

int main(int argc, char* argv[]) {
    // Ctrl+C, kill or a closed terminal remove the half-written piece or output
    // and end with 130, 143 or 129; ulimit -f fails a write as a full disk does.
    platform::RemoveTemporariesOnInterrupt();
    StandardStreams::Prepare();
    TakeVolumeSourcesFromTests();
    platform::TakeTestDelayFromEnvironment();
    Options options = Options::Parse(StandardStreams::Arguments(argc, argv));
    if (!options.error.empty()) {
        StandardStreams::Write(stderr, "vesk-cli: " + options.error + "\nTry 'vesk-cli --help'.\n");
        return kExitUsage;
    }
    try {
        Console console(options.quiet);
        switch (options.command) {
        case Options::Command::Help:
            StandardStreams::Write(stdout, UsageText());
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
        case Options::Command::Verify:
            return RunVerifyCommand(options, console);
        case Options::Command::Protect:
            return RunProtectCommand(options, console);
        case Options::Command::Repair:
            return RunRepairCommand(options, console);
        case Options::Command::None:
            break;
        }
    } catch (const std::exception& error) {
        StandardStreams::Write(stderr, std::string("vesk-cli: ") + error.what() + "\n");
        return kExitFailed;
    }
    return kExitUsage;
}
