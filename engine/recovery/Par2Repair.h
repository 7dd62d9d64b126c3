#pragma once

#include "engine/recovery/Par2SetReader.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace recovery {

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

private:
    void Check(const Par2FileEntry& entry, const std::string& path, Par2FileCheck& check) const;

    std::vector<Par2FileEntry> m_files;
    std::map<std::uint32_t, Par2RecoverySlice> m_recovery;
    std::uint64_t m_sliceSize = 0;
    std::vector<Par2FileCheck> m_checks;
    unsigned m_threads;
    std::size_t m_chunkSize = 1024 * 1024;
    std::uint64_t m_memoryLimit = 32u << 20;
    std::map<std::string, std::string> m_expectedSha256;
};

} // namespace recovery
