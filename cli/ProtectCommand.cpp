// protect: a PAR 2.0 recovery set for an archive packed without one.
#include "cli/ProtectCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/RecoveryArchive.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Pairs digests[k] with pieces[k] by position, so digests needs an entry for each piece and both
// lists must be in the same order. A failed create or commit leaves as a FileError carrying path,
// which the handler in RunProtectCommand reports like a failure of Protect itself.
void WriteChecksumFile(const std::string& path, const std::vector<std::string>& pieces,
                       const std::vector<std::string>& digests) {
    std::vector<engine::ChecksumFile::Line> lines;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        lines.push_back({digests[k], pieces[k]});
    }
    const std::string text = engine::ChecksumFile::Format(lines);
    platform::File file;
    if (!file.Create(path)) {
        throw platform::FileError(path, file.FailureReason());
    }
    file.Write(text.data(), text.size());
    if (!file.Commit(false, true)) {
        throw platform::FileError(path, file.FailureReason());
    }
}

} // namespace

int RunProtectCommand(const Options& options, Console& console) {
    CArchiveEngine engine;
    bool checksumsAbsent = false;
    // The read lock is taken through engine, which therefore stays in scope until the command
    // returns.
    const auto archive =
        cli::ReadArchiveForRecovery(engine, options.description, console, &checksumsAbsent);
    if (!archive) {
        return kExitFailed;
    }
    // Without -o the set goes beside the description. The checksum file goes to the path derived
    // from the description in either case.
    const std::string folder =
        options.output.empty() ? platform::FolderPartOf(archive->descriptionPath) : options.output;
    const std::string checksumPath = engine::ChecksumFile::PathFor(archive->descriptionPath);
    // Stays empty when a checksum file exists: Protect then gets a null pointer instead of a place
    // for digests.
    std::vector<std::string> digests;
    std::vector<std::string> written;
    try {
        written = recovery::ArchiveRecovery::Protect(*archive, options.recoveryCount, folder,
                                                     options.bufferLimit,
                                                     checksumsAbsent ? &digests : nullptr);
        // Must follow Protect, since the digests written here are the ones it has just filled in.
        if (checksumsAbsent) {
            WriteChecksumFile(checksumPath, archive->pieces, digests);
        }
    } catch (const platform::FileError& error) {
        console.FileFailure(error);
        console.FailureStatus("No recovery data was written.");
        return kExitFailed;
    } catch (const std::invalid_argument& error) {
        console.Error(std::string("no recovery data was written: ") + error.what() + ".");
        return kExitFailed;
    }
    // Volumes of an earlier set under names this one does not use would be
    // taken for this set's.
    const std::string setName = recovery::ArchiveRecovery::SetName(archive->descriptionPath);
    // Reached only when everything above was written, because each handler returns first. A path
    // that is also in written belongs to the new set and is kept; the match is by exact text, so
    // both lists must spell a path alike.
    for (const std::string& old : recovery::ArchiveRecovery::FindSetFiles(setName, {folder})) {
        if (std::find(written.begin(), written.end(), old) == written.end()) {
            std::string reason;
            if (platform::RemoveFile(old, &reason)) {
                console.Note("Removed " + cli::Printable(old) + ", a volume of an earlier set.");
            } else {
                // A leftover volume is only warned about; the command still ends with kExitDone.
                console.Warning(cli::Printable(old) +
                                " is a volume of an earlier set and could "
                                "not be removed (" +
                                reason + "): remove it before repairing.");
            }
        }
    }
    if (checksumsAbsent) {
        console.Note("Wrote the checksum file " + cli::Printable(checksumPath) + ".");
    }
    std::uint64_t volumeLength = 0;
    std::string volumes;
    // Starts at 1 because written.front() is named separately in the status line. A volume that
    // cannot be opened is still listed but adds nothing to the length, and the longest one gives
    // the figure shown.
    for (std::size_t i = 1; i < written.size(); ++i) {
        platform::File volume;
        if (volume.Open(written[i])) {
            volumeLength = std::max(volumeLength, volume.GetLength());
        }
        volumes += (i == 1 ? "" : ", ") + cli::Printable(platform::FileNameOf(written[i]));
    }
    // Needs at least one path in written, or the subtraction would wrap around. With 4 paths n is
    // 3, and the text reads "3 volumes (...)", "each" and "any 3 lost pieces".
    const std::size_t n = written.size() - 1;
    console.Status(
        "Recovery data written: " + cli::Printable(platform::FileNameOf(written.front())) +
        " and " + std::to_string(n) + (n == 1 ? " volume (" : " volumes (") + volumes + ") of " +
        engine::WithThousands(volumeLength) + " bytes" + (n == 1 ? "" : " each") +
        ". Put each volume on a disk of its own with the description and the "
        "checksum file: any " +
        std::to_string(n) + (n == 1 ? " lost piece" : " lost pieces") +
        " can then be rebuilt, by vesk-cli repair or by par2 r " + setName + ".par2.");
    return kExitDone;
}
