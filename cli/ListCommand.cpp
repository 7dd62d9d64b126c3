#include "cli/ListCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/StandardStreams.h"
#include "engine/ArchiveEngine.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    // A list cut short must not pass for the whole archive: a failed write is
    // said (a reader that went away, such as head, ends the process quietly).
    errno = 0;
    int failure = 0;
    auto put = [&](const std::string& line) {
        if (failure == 0 && !StandardStreams::Write(stdout, line + "\n")) {
            failure = errno != 0 ? errno : EIO;
        }
    };
    put(cli::Printable(platform::FileNameFromStoredName(engine.m_strStoredName)) + "\tVesked File");
    for (const std::string& piece : engine.m_pieces) {
        put(cli::Printable(piece));
    }
    if (failure == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        failure = errno != 0 ? errno : EIO;
    }
    if (failure != 0) {
        console.Error(std::string("standard output: ") + std::strerror(failure) +
                      "; the list could not be written in full.");
        return kExitFailed;
    }
    const cli::ChecksumFileState checksums = cli::ReadChecksumFile(engine, options.description);
    const std::string path = cli::Printable(checksums.path);
    if (!checksums.present) {
        console.Note("No checksum file (" + path +
                     "): unpack and verify can check only the pieces' lengths.");
    } else if (!checksums.problem.empty()) {
        console.Warning(path + " " + checksums.problem + "; unpack and verify will not use it.");
    } else {
        console.Note("Checksum file " + path +
                     ": unpack and verify check each piece and the whole file against it.");
    }
    return kExitDone;
}
