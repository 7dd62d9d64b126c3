#include "cli/ListCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "platform/FileError.h"

#include <cstdio>

int RunListCommand(const Options& options, Console& console) {
    CArchiveEngine engine;
    try {
        if (!cli::ReadArchive(engine, options.description, console)) {
            return kExitFailed;
        }
    } catch (const platform::FileError& error) {
        console.FileFailure(error);
        return kExitFailed;
    }
    // The window's list shows nothing for an archive without pieces.
    if (engine.m_nPieceCount == 0) {
        console.Error(options.description + " records no pieces.");
        return kExitDone;
    }
    std::printf("%s\tVesked File\n", cli::Printable(engine.m_strStoredName).c_str());
    for (const std::string& piece : engine.m_pieces) {
        std::printf("%s\n", cli::Printable(piece).c_str());
    }
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
}
