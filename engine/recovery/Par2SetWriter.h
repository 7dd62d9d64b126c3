#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recovery {

// One file of the set: its name in the set and where its bytes lie (a piece
// file from its start, or a part of the source a piece was cut from). With
// sha256 given, the bytes read must have that digest (lower-case hex), else
// nothing is written: the pieces were damaged, or the source changed.
struct Par2Input {
    std::string name;
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string sha256;
};

// Writes a PAR 2.0 recovery set over an archive's pieces, one input slice
// per piece (the slice size is the largest piece's, rounded up to 4 bytes):
// the index NAME.par2 (main, file-description, slice-checksum and creator
// packets) and one recovery volume NAME.volE+1.par2 per recovery slice, each
// carrying the set's critical packets too. NAME is the description's file
// name, so the set of photos.vsk is photos.vsk.par2, photos.vsk.vol0+1.par2...
//
// The inputs are read once, all of them side by side in chunks (a source
// read again in slice-interleaved chunks), so memory is (pieces + twice the
// recovery slices) x the chunk. Every file is written under a temporary name and
// takes its name only once all are complete and every input checked out.
// Throws std::invalid_argument for more than three recovery slices or an
// empty piece, platform::FileError for a file that cannot be read or written
// or an input whose SHA-256 is not the one given.
class Par2SetWriter {
public:
    Par2SetWriter(std::string setName, std::vector<std::string> piecePaths,
                  std::size_t recoveryCount, unsigned threads = 4);
    Par2SetWriter(std::string setName, std::vector<Par2Input> inputs, std::size_t recoveryCount,
                  unsigned threads = 4);

    // Bytes of each piece read per round; a multiple of 64.
    void SetChunkSize(std::size_t bytes) { m_chunkSize = bytes; }
    // The chunk for which the buffers take at most bytes in all.
    void SetMemoryLimit(std::uint64_t bytes);
    std::size_t ChunkSize() const { return m_chunkSize; }
    // Hash every input with SHA-256 as it is read (as when one is given).
    void SetComputeSha256(bool compute) { m_computeSha256 = compute; }
    // After Write, with SetComputeSha256: each input's SHA-256, in order.
    const std::vector<std::string>& Sha256s() const { return m_sha256s; }
    // Replace files already at the set's names (as by default), or fail there.
    void SetReplaceExisting(bool replace) { m_replaceExisting = replace; }

    // Writes the index and the volumes into folder; gives their paths, index
    // first.
    std::vector<std::string> Write(const std::string& folder, bool flush = false);
    // The same with the index and each volume in folders of their own (the
    // description's disk, each recovery disk).
    std::vector<std::string> Write(const std::string& indexFolder,
                                   const std::vector<std::string>& volumeFolders, bool flush);

    // par2's name for the volume holding the recovery slices from first on,
    // count of them, in a set of largestFirst / largestCount at most: each
    // number padded with zeros as wide as the largest needs.
    static std::string VolumeName(const std::string& setName, std::uint32_t first,
                                  std::uint32_t count, std::uint32_t largestFirst,
                                  std::uint32_t largestCount);
    // The names of the index and of the count volumes of one slice each.
    static std::vector<std::string> FileNames(const std::string& setName, std::size_t count);

private:
    std::string m_setName;
    std::vector<Par2Input> m_inputs;
    std::size_t m_recoveryCount;
    unsigned m_threads;
    std::size_t m_chunkSize = 1024 * 1024;
    bool m_replaceExisting = true;
    bool m_computeSha256 = false;
    std::vector<std::string> m_sha256s;
};

} // namespace recovery
