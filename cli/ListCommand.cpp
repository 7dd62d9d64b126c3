/*
 * Reads a description and writes the stored name and the piece names to standard output, one a
 * line, then judges the checksum file and says the verdict through the console. The list is
 * flushed and tested before the verdict, so a failed write ends the run with kExitFailed and
 * without a word on checksums. An unusable checksum file is only a warning here and leaves the
 * exit status at kExitDone.
 */
#include "cli/ListCommand.h"

#include "cli/ArchiveReader.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/StandardStreams.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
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
    // The errno of the first failed write. Once it is set, put writes nothing more, so the reason
    // reported is the first one.
    int failure = 0;
    auto put = [&](const std::string& line) {
        if (failure == 0 && !StandardStreams::Write(stdout, line + "\n")) {
            // errno may still be 0 after a failed write; EIO then keeps failure nonzero, which is
            // what marks the list as cut short.
            failure = errno != 0 ? errno : EIO;
        }
    };
    put(cli::Printable(platform::FileNameFromStoredName(engine.m_strStoredName)) + "\tVesked File");
    for (const std::string& piece : engine.m_pieces) {
        put(cli::Printable(piece));
    }
    // Standard output may be buffered, so a full disk can show itself only at this flush.
    if (failure == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        failure = errno != 0 ? errno : EIO;
    }
    if (failure != 0) {
        console.Error(std::string("standard output: ") + std::strerror(failure) +
                      "; the list could not be written in full.");
        return kExitFailed;
    }
    const engine::ChecksumVerdict checksums = engine.JudgeChecksumFile();
    const std::string path = cli::Printable(engine::ChecksumFile::PathFor(options.description));
    switch (checksums.state) {
    case engine::ChecksumVerdict::State::Absent:
        console.Note("No checksum file (" + path +
                     "): unpack and verify can check only the pieces' lengths, and nothing "
                     "proves that a piece belongs to this archive.");
        break;
    case engine::ChecksumVerdict::State::Unusable:
        console.Warning(path + " cannot be used: " + cli::Printable(checksums.reason) +
                        ". Unpack and verify stop on it; unpack --no-verify joins without it.");
        break;
    case engine::ChecksumVerdict::State::Usable:
        console.Note("Checksum file " + path +
                     (checksums.wholeDigest
                          ? ": unpack and verify check each piece against it, verify "
                            "--whole-file the whole file's line too."
                          : ": unpack and verify check each piece against it."));
        break;
    }
    return kExitDone;
}
