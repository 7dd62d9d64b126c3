#pragma once

#include "engine/recovery/Par2Repair.h"
#include "engine/recovery/Par2SetWriter.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

// An archive as its description gives it: the pieces in order and, where
// the checksum file can be used, each piece's SHA-256.
struct ArchiveFiles {
    std::string descriptionPath;
    std::vector<std::string> pieces;
    std::vector<std::string> sha256; // one for each piece, or none
};

// What a pack run knows of the archive it has just written, for its
// recovery volumes made from the source read again.
struct PackedSource {
    std::string sourcePath;
    // The source as it was when the run opened it; it must be the same file,
    // unchanged, when it is read again.
    std::optional<platform::FileIdentity> identity;
    std::string descriptionPath; // names the set
    std::vector<std::string> pieces;
    std::vector<std::uint64_t> lengths; // of each piece (PieceLengths)
    std::vector<std::string> sha256;    // of each piece, as the checksum file has them
};

// What the recovery data found says of the pieces, for verify.
struct RecoveryCheck {
    bool found = false;                // a recovery set of this archive was read
    std::vector<std::string> setFiles; // its files read, index and volumes
    // Each piece in the archive's order, as its slices checked out.
    std::vector<Par2FileStatus> pieces;
    std::size_t missing = 0;
    std::size_t damaged = 0;
    std::size_t lostSlices = 0;
    std::size_t recoverySlices = 0;
    bool repairable = false;
    // "2 pieces damaged, 3 recovery slices here: repairable".
    std::string Summary() const;
};

// The engine calls behind pack --recovery, protect, repair and verify: the
// archive's recovery set is the PAR 2.0 set of its pieces, named after its
// description (photos.vsk.par2 and photos.vsk.volR+1.par2).
class ArchiveRecovery {
public:
    // The set's name for a description path: the description's file name.
    static std::string SetName(const std::string& descriptionPath);
    // The set's files (NAME.par2, NAME.vol*.par2) in each folder, in order.
    static std::vector<std::string> FindSetFiles(const std::string& setName,
                                                 const std::vector<std::string>& folders);

    // Threads for the recovery work: one for each core this process may
    // run on, at most 8.
    static unsigned Threads();

    // After a pack: the set's inputs from the source read again, piece k
    // being lengths[k] bytes of it after the pieces before; each is checked
    // against its SHA-256 (from the pack's checksum file) as it is read.
    static std::vector<Par2Input> InputsFromSource(const std::string& sourcePath,
                                                   const std::vector<std::string>& pieces,
                                                   const std::vector<std::uint64_t>& lengths,
                                                   const std::vector<std::string>& sha256);

    // The pieces' lengths as a pack run cuts them: the first smaller by the
    // room kept beside it, the last the rest.
    static std::vector<std::uint64_t>
    PieceLengths(std::uint64_t sourceLength, std::uint64_t pieceSize, std::uint64_t firstReserve);

    // pack --recovery, after the last piece: the index into indexFolder (the
    // description's disk) and volume r into volumeFolders[r] (recovery disk
    // r + 1), from the source read again in slice-interleaved chunks within
    // memoryLimit. A source that is not the file packed, or has changed
    // since, is refused (platform::FileError) before anything takes a name;
    // so is one whose bytes no longer match the pieces' checksums.
    static std::vector<std::string> WriteFromSource(const PackedSource& packed,
                                                    std::size_t recoveryCount,
                                                    const std::string& indexFolder,
                                                    const std::vector<std::string>& volumeFolders,
                                                    std::uint64_t memoryLimit);

    // protect: the set of the pieces beside the description, each read once,
    // written into outputFolder; a piece that does not match its checksum is
    // refused before anything takes a name. Without checksums, the pieces'
    // SHA-256s are taken on the way (sha256Out) for the checksum file.
    // Gives the set's paths, index first.
    static std::vector<std::string> Protect(const ArchiveFiles& archive, std::size_t recoveryCount,
                                            const std::string& outputFolder,
                                            std::uint64_t memoryLimit,
                                            std::vector<std::string>* sha256Out = nullptr);

    // verify: the pieces and the set's files looked for in folders (the
    // description's first).
    static RecoveryCheck Check(const ArchiveFiles& archive,
                               const std::vector<std::string>& folders);

    // repair: rebuilds each missing or damaged piece into outputFolder from
    // the pieces and the set found in folders, each checked against the set's
    // MD5s and its SHA-256 before it takes its name; gives their paths.
    // Throws std::runtime_error naming what is missing when the recovery
    // slices found are too few, before anything is written.
    static std::vector<std::string> Rebuild(const ArchiveFiles& archive,
                                            const std::vector<std::string>& folders,
                                            const std::string& outputFolder,
                                            std::uint64_t memoryLimit);
};

} // namespace recovery
