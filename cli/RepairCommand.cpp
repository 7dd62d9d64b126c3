// repair: the lost pieces of an archive rebuilt from its recovery set.
#include "cli/RepairCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/RecoveryArchive.h"
#include "engine/ArchiveEngine.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <stdexcept>

int RunRepairCommand(const Options& options, Console& console) {
    CArchiveEngine engine;
    // No flag is asked for: an archive without a checksum file goes on to Rebuild with an empty
    // sha256.
    const auto archive = cli::ReadArchiveForRecovery(engine, options.description, console);
    if (!archive) {
        return kExitFailed;
    }
    // The description's folder has to stay first, because places.front() is also where rebuilt
    // pieces go when no -o is given. The --from directories follow in the order they were typed.
    std::vector<std::string> places{platform::FolderPartOf(archive->descriptionPath)};
    places.insert(places.end(), options.fromDirs.begin(), options.fromDirs.end());
    const std::string folder = options.output.empty() ? places.front() : options.output;
    std::vector<std::string> rebuilt;
    try {
        rebuilt = recovery::ArchiveRecovery::Rebuild(*archive, places, folder, options.bufferLimit);
    } catch (const platform::FileError& error) {
        // Handlers are tried in order, and this one comes first so that a file error is reported
        // through FileFailure and not just by its text.
        console.FileFailure(error);
        console.FailureStatus("No piece was rebuilt.");
        return kExitFailed;
    } catch (const std::runtime_error& error) {
        console.Error(std::string(error.what()) + ". No piece was rebuilt.");
        return kExitFailed;
    }
    // Failures arrive as exceptions, so an empty list means there was nothing to rebuild and
    // counts as success.
    if (rebuilt.empty()) {
        console.Status("Every piece is good: there is nothing to repair.");
        return kExitDone;
    }
    std::string names;
    for (const std::string& path : rebuilt) {
        names += (names.empty() ? "" : ", ") + cli::Printable(path);
    }
    console.Status("Rebuilt " + std::to_string(rebuilt.size()) +
                   (rebuilt.size() == 1 ? " piece, checked against its checksums: "
                                        : " pieces, each checked against its checksums: ") +
                   names + ".");
    return kExitDone;
}
