/*
 * Makes, finds, checks and uses the PAR 2.0 recovery set of an archive's pieces. The work on
 * slices is left to Par2SetWriter, Par2SetReader and Par2Repair; the code here turns an archive
 * into their inputs and their results back into the archive's terms. Writing goes either from the
 * packed source read again or from the finished pieces. Check and Rebuild share one path: find the
 * set's files by name, read them into one reader, then let a repair object compare them with the
 * pieces in the folders. The functions keep no state between calls.
 */
#include "engine/recovery/ArchiveRecovery.h"

#include "engine/recovery/Par2SetReader.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Processors.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace recovery {
namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One reader takes in every file, so slices spread over several volumes count together as one set.
Par2SetReader ReadSet(const std::vector<std::string>& files) {
    Par2SetReader reader;
    for (const std::string& file : files)
        reader.ReadFile(file);
    return reader;
}

} // namespace

// Builds the sentence from the parts that apply. One piece missing, two damaged, 5 slices lost and
// 3 found give "1 piece missing, 2 pieces damaged, 3 recovery slices here: not repairable, 2 more
// needed".
std::string RecoveryCheck::Summary() const {
    std::string text;
    if (missing != 0)
        text += Count(missing, "piece", "pieces") + " missing";
    if (damaged != 0)
        text += (text.empty() ? "" : ", ") + Count(damaged, "piece", "pieces") + " damaged";
    if (text.empty())
        text = "no piece lost";
    text += ", " + Count(recoverySlices, "recovery slice", "recovery slices") + " here";
    // With nothing lost there is nothing to repair, so no verdict is added.
    if (lostSlices == 0)
        return text;
    if (repairable)
        return text + ": repairable";
    // The subtraction is unsigned and counts on fewer slices found than lost whenever repairable
    // is false.
    return text + ": not repairable, " + std::to_string(lostSlices - recoverySlices) +
           " more needed";
}

std::string ArchiveRecovery::SetName(const std::string& descriptionPath) {
    return platform::FileNameOf(descriptionPath);
}

// Folders keep the caller's order and names are sorted within each. A file present in two folders
// is listed twice, and a set spread over several disks is gathered from all of them.
std::vector<std::string> ArchiveRecovery::FindSetFiles(const std::string& setName,
                                                       const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    const std::string volumes = setName + ".vol";
    for (const std::string& folder : folders) {
        // An empty folder stands for the root, as FolderPartOf gives it for a description there.
        std::vector<std::string> names = platform::NamesInFolder(folder.empty() ? "/" : folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The length test asks for at least one character between ".vol" and ".par2" and keeps
            // the two compares from overlapping. For the set photos.vsk, "photos.vsk.vol0+1.par2"
            // has 22 characters, more than 14 + 5, and passes; "photos.vsk.vol.par2" has just 19
            // and does not.
            const bool volume = name.size() > volumes.size() + 5 &&
                                name.compare(0, volumes.size(), volumes) == 0 &&
                                name.compare(name.size() - 5, 5, ".par2") == 0;
            if (name == setName + ".par2" || volume)
                files.push_back(platform::JoinPath(folder, name));
        }
    }
    return files;
}

// The result is never 0, whatever the platform reports: 0 becomes 1, and 32 becomes 8.
unsigned ArchiveRecovery::Threads() {
    // The cores this process may run on (taskset, a container's share): more
    // threads than those only take turns.
    return static_cast<unsigned>(std::clamp<std::size_t>(platform::UsableProcessors(), 1, 8));
}

// Each piece becomes a stretch of the one source file, starting where the last ended: lengths 80,
// 100 and 70 give offsets 0, 80 and 180. The checksums may be left out altogether, but not for
// some pieces only.
std::vector<Par2Input> ArchiveRecovery::InputsFromSource(const std::string& sourcePath,
                                                         const std::vector<std::string>& pieces,
                                                         const std::vector<std::uint64_t>& lengths,
                                                         const std::vector<std::string>& sha256) {
    if (lengths.size() != pieces.size() || (!sha256.empty() && sha256.size() != pieces.size()))
        throw std::invalid_argument("one length and one checksum for each piece are needed");
    std::vector<Par2Input> inputs;
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        inputs.push_back({pieces[k], sourcePath, offset, lengths[k],
                          sha256.empty() ? std::string() : sha256[k]});
        offset += lengths[k];
    }
    return inputs;
}

// A source of 250 bytes with a piece size of 100 and a reserve of 20 gives 80, 100 and 70. An
// empty source gives no pieces.
std::vector<std::uint64_t> ArchiveRecovery::PieceLengths(std::uint64_t sourceLength,
                                                         std::uint64_t pieceSize,
                                                         std::uint64_t firstReserve) {
    std::vector<std::uint64_t> lengths;
    // An equal reserve would leave the first piece empty, and a larger one would wrap the unsigned
    // subtraction below.
    if (pieceSize <= firstReserve)
        throw std::invalid_argument("the piece size leaves no room beside the reserve");
    for (std::uint64_t left = sourceLength; left > 0;) {
        const std::uint64_t capacity = lengths.empty() ? pieceSize - firstReserve : pieceSize;
        lengths.push_back(std::min(left, capacity));
        left -= lengths.back();
    }
    return lengths;
}

std::vector<std::string> ArchiveRecovery::WriteFromSource(
    const PackedSource& packed, std::size_t recoveryCount, const std::string& indexFolder,
    const std::vector<std::string>& volumeFolders, std::uint64_t memoryLimit) {
    const std::optional<platform::FileIdentity> now = platform::IdentityOfTarget(packed.sourcePath);
    // Without a recorded identity the source only has to exist; what it is now then serves as the
    // mark for the second look after writing.
    if (!now || (packed.identity && !(*now == *packed.identity)))
        throw platform::FileError(packed.sourcePath,
                                  "the file is not the one packed, or it has changed since: its "
                                  "recovery data cannot be made from it");
    Par2SetWriter writer(
        SetName(packed.descriptionPath),
        InputsFromSource(packed.sourcePath, packed.pieces, packed.lengths, packed.sha256),
        recoveryCount, Threads());
    writer.SetMemoryLimit(memoryLimit);
    std::vector<std::string> written = writer.Write(indexFolder, volumeFolders, true);
    // Changed while it was read: its checksums caught any byte, this the rest.
    const std::optional<platform::FileIdentity> after =
        platform::IdentityOfTarget(packed.sourcePath);
    // The set is already under its final names by now, so a source that changed or vanished means
    // taking every written file away again before the error goes out.
    if (!after || !(*after == *now)) {
        for (const std::string& path : written)
            platform::RemoveFile(path);
        throw platform::FileError(packed.sourcePath,
                                  "the file changed while its recovery data was made from it");
    }
    return written;
}

// Unlike WriteFromSource, this reads the pieces themselves, and only from the description's
// folder.
std::vector<std::string> ArchiveRecovery::Protect(const ArchiveFiles& archive,
                                                  std::size_t recoveryCount,
                                                  const std::string& outputFolder,
                                                  std::uint64_t memoryLimit,
                                                  std::vector<std::string>* sha256Out) {
    const std::string folder = platform::FolderPartOf(archive.descriptionPath);
    std::vector<Par2Input> inputs;
    for (std::size_t k = 0; k < archive.pieces.size(); ++k)
        inputs.push_back({archive.pieces[k], platform::JoinPath(folder, archive.pieces[k]), 0, 0,
                          archive.sha256.empty() ? std::string() : archive.sha256[k]});
    Par2SetWriter writer(SetName(archive.descriptionPath), std::move(inputs), recoveryCount,
                         Threads());
    writer.SetMemoryLimit(memoryLimit);
    // Must be asked for before Write, which takes the digests as it reads. The caller's list is
    // filled only after Write succeeds, so an exception leaves it as it was.
    writer.SetComputeSha256(sha256Out != nullptr);
    std::vector<std::string> written = writer.Write(outputFolder, true);
    if (sha256Out != nullptr)
        *sha256Out = writer.Sha256s();
    return written;
}

// Each early return leaves found false, which tells the caller that the counts and piece states
// below it say nothing about the archive.
RecoveryCheck ArchiveRecovery::Check(const ArchiveFiles& archive,
                                     const std::vector<std::string>& folders) {
    RecoveryCheck check;
    check.setFiles = FindSetFiles(SetName(archive.descriptionPath), folders);
    // Missing is the starting point, so a piece the set does not mention stays Missing and is
    // counted so.
    check.pieces.assign(archive.pieces.size(), Par2FileStatus::Missing);
    if (check.setFiles.empty())
        return check;
    const Par2SetReader set = ReadSet(check.setFiles);
    // The main packet is what lists the set's files; without it the pieces cannot be matched to
    // the set.
    if (!set.HasMain())
        return check;
    Par2Repair repair(set, folders, Threads());
    // The set has its own file order, so names lead back to positions in the archive.
    std::map<std::string, std::size_t> order;
    for (std::size_t k = 0; k < archive.pieces.size(); ++k)
        order[archive.pieces[k]] = k;
    for (const Par2FileCheck& file : repair.Checks()) {
        const auto at = order.find(file.name);
        if (at == order.end())
            continue; // not this archive's
        check.found = true;
        check.pieces[at->second] = file.status;
    }
    if (!check.found)
        return check;
    for (Par2FileStatus status : check.pieces) {
        // Each comparison adds 0 or 1.
        check.missing += status == Par2FileStatus::Missing;
        check.damaged += status == Par2FileStatus::Damaged;
    }
    check.lostSlices = repair.LostSlices();
    check.recoverySlices = repair.RecoverySlicesFound();
    check.repairable = repair.Repairable();
    return check;
}

// Finds and reads the set as Check does, but stops with an exception where Check would return a
// result with found false. An empty list means that no piece needed rebuilding.
std::vector<std::string> ArchiveRecovery::Rebuild(const ArchiveFiles& archive,
                                                  const std::vector<std::string>& folders,
                                                  const std::string& outputFolder,
                                                  std::uint64_t memoryLimit) {
    const std::vector<std::string> files = FindSetFiles(SetName(archive.descriptionPath), folders);
    if (files.empty())
        throw std::runtime_error("no recovery file of this archive (" +
                                 SetName(archive.descriptionPath) + ".par2, " +
                                 SetName(archive.descriptionPath) +
                                 ".vol*.par2) was found: give the folders of its recovery disks "
                                 "with --from");
    const Par2SetReader set = ReadSet(files);
    Par2Repair repair(set, folders, Threads());
    // Stricter than Check, which skips foreign names: a single one stops the run here, before any
    // file is written into the output folder.
    for (const Par2FileCheck& file : repair.Checks())
        if (std::find(archive.pieces.begin(), archive.pieces.end(), file.name) ==
            archive.pieces.end())
            throw std::runtime_error("the recovery set found is for other files (" + file.name +
                                     " is not a piece of this archive): it is another archive's");
    repair.SetMemoryLimit(memoryLimit);
    // Keyed by piece name, since the set's order need not be the archive's. Like the memory limit,
    // the digests must be in place before Rebuild runs.
    if (!archive.sha256.empty()) {
        std::map<std::string, std::string> digests;
        for (std::size_t k = 0; k < archive.pieces.size(); ++k)
            digests[archive.pieces[k]] = archive.sha256[k];
        repair.SetExpectedSha256(std::move(digests));
    }
    if (!repair.NeedsRepair())
        return {};
    std::vector<std::string> rebuilt = repair.Rebuild(outputFolder, true);
    // In the archive's order, not the set's.
    const auto place = [&](const std::string& path) {
        // Compares file names only, as the rebuilt paths lie in the output folder. A name not
        // among the pieces would get the position past the end and sort last.
        return std::find(archive.pieces.begin(), archive.pieces.end(), platform::FileNameOf(path)) -
               archive.pieces.begin();
    };
    std::sort(rebuilt.begin(), rebuilt.end(),
              [&](const std::string& a, const std::string& b) { return place(a) < place(b); });
    return rebuilt;
}

} // namespace recovery
