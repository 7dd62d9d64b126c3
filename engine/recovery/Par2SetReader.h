#pragma once

#include "engine/recovery/Md5.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {
class File;
}

namespace recovery {

// One file of a recovery set as its packets describe it.
struct Par2FileEntry {
    Md5::Digest id{};
    Md5::Digest md5{};
    Md5::Digest md5First16k{};
    std::uint64_t length = 0;
    std::string name;
    bool described = false; // its file-description packet was found
    // MD5 and CRC-32 of each slice, the last padded with zeros.
    std::vector<std::pair<Md5::Digest, std::uint32_t>> slices;
};

// Where a recovery slice's data lies.
struct Par2RecoverySlice {
    std::string path;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;
};

// Reads the packets of a PAR 2.0 set from any number of files: each packet
// whose MD5 holds is taken, a damaged one is skipped (and counted), and the
// scan goes on at the next packet's magic. The set is the one of the first
// main packet found; packets of another set are left aside.
class Par2SetReader {
public:
    // Reads every packet of path; a file that cannot be opened is counted
    // in UnreadableFiles() and otherwise left alone.
    void ReadFile(const std::string& path);

    bool HasMain() const { return m_haveMain; }
    const Md5::Digest& SetId() const { return m_setId; }
    std::uint64_t SliceSize() const { return m_sliceSize; }
    // The recovery set's files in the set's order (that of the main packet).
    std::vector<Par2FileEntry> Files() const;
    // The recovery slices found, by exponent.
    std::map<std::uint32_t, Par2RecoverySlice> RecoverySlices() const;
    std::size_t DamagedPackets() const { return m_damagedPackets; }
    const std::vector<std::string>& UnreadableFiles() const { return m_unreadable; }

private:
    struct Packet {
        Md5::Digest setId{};
        std::string type;
        std::string body; // empty for a recovery slice
        std::uint32_t exponent = 0;
        Par2RecoverySlice where;
    };
    // The packet at at, taken when whole and its MD5 matches: its length, or
    // 0 for a damaged one.
    std::uint64_t ReadPacket(platform::File& file, const std::string& path, std::uint64_t at,
                             std::vector<std::uint8_t>& buffer);
    void Take(Packet packet);

    std::vector<Packet> m_packets;
    bool m_haveMain = false;
    Md5::Digest m_setId{};
    std::uint64_t m_sliceSize = 0;
    std::vector<Md5::Digest> m_fileIds;
    std::size_t m_damagedPackets = 0;
    std::vector<std::string> m_unreadable;
};

} // namespace recovery
