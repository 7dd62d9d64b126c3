#pragma once

#include "engine/recovery/Par2SetReader.h"
#include "engine/recovery/PieceRange.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class File;
}

namespace recovery {

class RangeWorkers;

// A file of a set lying in a larger file: a piece joined into an output at
// offset, or the place kept there for a piece lost.
struct Par2JoinedPiece {
    std::string name;
    std::uint64_t offset = 0;
    bool lost = false;
};

enum class Par2FileStatus { Good, Damaged, Missing };

// What the check found of one file of the set.
struct Par2FileCheck {
    std::string name;
    std::string path; // where it was found ("" when missing)
    Par2FileStatus status = Par2FileStatus::Missing;
    std::uint64_t length = 0;     // the length the set gives it
    std::size_t firstSlice = 0;   // its first slice's number in the set
    std::vector<bool> goodSlices; // each of its slices as found
};

// Checks the files of a set read by Par2SetReader against its checksums,
// looking for each by its name in the folders given (the first good copy
// wins, else the one with most good slices), and rebuilds the missing and
// damaged ones from the good slices and the recovery slices by solving the
// code's linear system in GF(2^16). Throws std::runtime_error when the set's
// own packets do not describe every file.
class Par2Repair {
public:
    Par2Repair(const Par2SetReader& set, std::vector<std::string> folders, unsigned threads = 4);
    // The set's files as ranges of the one file they were joined into, read
    // through reader and written through writer (reader reads what writer
    // wrote): those not lost are taken as good (they were joined; a bad one
    // shows in the rebuilt slices' checksums), the lost ones are rebuilt in
    // their places by RebuildInPlace. Every file of the set must be given.
    Par2Repair(const Par2SetReader& set, platform::File& reader, platform::File& writer,
               const std::vector<Par2JoinedPiece>& pieces, unsigned threads = 4);

    const std::vector<Par2FileCheck>& Checks() const { return m_checks; }
    std::size_t LostSlices() const;
    std::size_t RecoverySlicesFound() const { return m_recovery.size(); }
    bool NeedsRepair() const;
    bool Repairable() const { return LostSlices() <= RecoverySlicesFound(); }

    // Bytes of each slice handled per round; a multiple of 64.
    void SetChunkSize(std::size_t bytes) { m_chunkSize = bytes; }
    // The rebuild's buffers take at most bytes (every slice's range of a
    // round is held at once; 64 bytes of each at the least).
    void SetMemoryLimit(std::uint64_t bytes) { m_memoryLimit = bytes; }
    // The SHA-256 (lower-case hex) each file named must have once rebuilt:
    // the archive's checksum file, a proof of its own beside the set's MD5s.
    void SetExpectedSha256(std::map<std::string, std::string> digests) {
        m_expectedSha256 = std::move(digests);
    }

    // Writes every missing or damaged file, rebuilt, into folder under its
    // name (replacing a damaged copy there only once the rebuilt one has
    // checked out) and gives their paths. Each rebuilt slice is checked
    // against its MD5 and CRC-32, and each file against its SHA-256 when one
    // was given, before anything takes a name. Throws
    // std::runtime_error naming what is missing or damaged when there are
    // fewer recovery slices than lost ones, and platform::FileError for a
    // file that cannot be read or written.
    std::vector<std::string> Rebuild(const std::string& folder, bool flush = false);
    // After the second constructor: writes each lost file, rebuilt, into its
    // range of the writer's file, checked as by Rebuild; nothing else is
    // written and no other file is made. On a throw the ranges may hold
    // part of the rebuild: the caller gives the file up.
    void RebuildInPlace();

private:
    struct Rebuilding;

    void Describe();
    void Check(const Par2FileEntry& entry, const std::string& path, Par2FileCheck& check) const;
    // The steps of Rebuild: the refusal when too few recovery slices were
    // found; the equations for the lost slices, solved; the files read and
    // the outputs begun with their good slices; each round of every slice's
    // range read, solved and written; the rebuilt slices and files checked.
    void RefuseTooFew() const;
    void SetUpEquations(Rebuilding& job) const;
    void OpenFiles(Rebuilding& job, const std::string& folder) const;
    void CreateOutput(Rebuilding& job, std::size_t f, const std::string& path) const;
    void SizeRounds(Rebuilding& job) const;
    void Run(Rebuilding& job) const;
    void SolveRound(Rebuilding& job, RangeWorkers& workers, std::uint64_t offset,
                    std::size_t n) const;
    void WriteRound(Rebuilding& job, std::uint64_t offset, std::size_t n) const;
    void CheckRebuilt(Rebuilding& job) const;

    std::vector<Par2FileEntry> m_files;
    std::map<std::uint32_t, Par2RecoverySlice> m_recovery;
    std::uint64_t m_sliceSize = 0;
    std::vector<Par2FileCheck> m_checks;
    unsigned m_threads;
    std::size_t m_chunkSize = 1024 * 1024;
    std::uint64_t m_memoryLimit = 32u << 20;
    std::map<std::string, std::string> m_expectedSha256;
    // With the second constructor: each file's range, to read or to write.
    std::vector<PieceRange> m_joined;
    std::vector<PieceRange> m_places;
    platform::File* m_joinedReader = nullptr;
};

} // namespace recovery
