#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recovery {

// Writes a PAR 2.0 recovery set over an archive's pieces, one input slice
// per piece (the slice size is the largest piece's, rounded up to 4 bytes):
// the index NAME.par2 (main, file-description, slice-checksum and creator
// packets) and one recovery volume NAME.volE+1.par2 per recovery slice, each
// carrying the set's critical packets too. NAME is the description's file
// name, so the set of photos.vsk is photos.vsk.par2, photos.vsk.vol0+1.par2...
//
// The pieces are read once, all of them side by side in chunks, so memory is
// (pieces + recovery slices) x the chunk. Throws std::invalid_argument for
// more than three recovery slices or an empty piece, platform::FileError for
// a file that cannot be read or written.
class Par2SetWriter {
public:
    Par2SetWriter(std::string setName, std::vector<std::string> piecePaths,
                  std::size_t recoveryCount, unsigned threads = 4);

    // Bytes of each piece read per round; a multiple of 64.
    void SetChunkSize(std::size_t bytes) { m_chunkSize = bytes; }

    // Writes the index and the volumes into folder; gives their paths, index
    // first.
    std::vector<std::string> Write(const std::string& folder, bool flush = false);

    // par2's name for the volume holding the recovery slices from first on,
    // count of them, in a set of largestFirst / largestCount at most: each
    // number padded with zeros as wide as the largest needs.
    static std::string VolumeName(const std::string& setName, std::uint32_t first,
                                  std::uint32_t count, std::uint32_t largestFirst,
                                  std::uint32_t largestCount);

private:
    std::string m_setName;
    std::vector<std::string> m_piecePaths;
    std::size_t m_recoveryCount;
    unsigned m_threads;
    std::size_t m_chunkSize = 1024 * 1024;
};

} // namespace recovery
