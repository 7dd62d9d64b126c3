/*
 * Scans files for PAR 2.0 packets and turns those that hold into a list of the set's files and a
 * map of its recovery slices. ReadFile walks a file from packet to packet, ReadPacket checks the
 * one at an offset, and Take stores it, the first usable main packet fixing the set's ID, slice
 * size and file order. Nothing is filtered by set while reading, because packets may come before
 * the main packet or from another file. Files and RecoverySlices do that filtering, so they are
 * best called after the last ReadFile.
 */
#include "engine/recovery/Par2SetReader.h"

#include "engine/recovery/Par2Packet.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>

namespace recovery {
namespace {

// Of a file scanned and a packet checked, the bytes read at a time: enough
// for the reads to cost little, small beside the memory limit.
constexpr std::size_t kReadStep = 256 * 1024;

// Packets other than recovery slices are small; a larger one is damaged.
constexpr std::uint64_t kLargestSmallPacket = 64 * 1024 * 1024;

// Repeats Read, which may give fewer bytes than asked, until n bytes are in or it gives 0. A
// result below n therefore means the data ended or could not be read.
std::size_t ReadAt(platform::File& file, std::uint64_t offset, void* buffer, std::size_t n) {
    file.SeekTo(offset);
    std::size_t got = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (got < n) {
        const std::size_t part = file.Read(bytes + got, n - got);
        if (part == 0)
            break;
        got += part;
    }
    return got;
}

// The offset of the next magic at or after from, or length when none.
std::uint64_t NextMagic(platform::File& file, std::uint64_t from, std::uint64_t length) {
    std::vector<char> buffer(kReadStep);
    while (from + 8 <= length) {
        const std::size_t got = ReadAt(file, from, buffer.data(), buffer.size());
        // Besides having no room for a magic, fewer than 8 bytes would make the step below zero or
        // negative, and the loop would not end.
        if (got < 8)
            break;
        const char* end = buffer.data() + got;
        const char* hit = std::search(static_cast<const char*>(buffer.data()), end,
                                      Par2Packet::kMagic, Par2Packet::kMagic + 8);
        if (hit != end)
            return from + static_cast<std::uint64_t>(hit - buffer.data());
        // Keeps the last 7 bytes for the next search, so that a magic lying across two reads is
        // found: after 262144 bytes the search moves on by 262137.
        from += got - 7;
    }
    return length;
}

} // namespace

void Par2SetReader::ReadFile(const std::string& path) {
    platform::File file;
    if (!file.Open(path)) {
        m_unreadable.push_back(path);
        return;
    }
    const std::uint64_t length = file.GetLength();
    std::uint64_t at = NextMagic(file, 0, length);
    std::vector<std::uint8_t> buffer(kReadStep);
    while (at + Par2Packet::kHeaderSize <= length) {
        const std::uint64_t packetLength = ReadPacket(file, path, at, buffer);
        if (packetLength != 0) {
            at += packetLength;
        } else {
            // The length field of a failed packet cannot be relied on, so the search resumes one
            // byte further and may find a good packet inside the failed one's supposed extent.
            ++m_damagedPackets;
            at = NextMagic(file, at + 1, length);
        }
    }
}

std::uint64_t Par2SetReader::ReadPacket(platform::File& file, const std::string& path,
                                        std::uint64_t at, std::vector<std::uint8_t>& buffer) {
    const std::uint64_t length = file.GetLength();
    std::string header(Par2Packet::kHeaderSize, '\0');
    ReadAt(file, at, header.data(), header.size());
    const std::uint64_t packetLength = Par2Packet::U64At(header, 8);
    const std::string type = header.substr(48, 16);
    const bool recoverySlice = type == std::string(Par2Packet::kRecoverySliceType, 16);
    // Checked before the length is used for reading or allocating. The caller has made sure that a
    // header fits at this offset, so length - at cannot wrap, while at + packetLength could with a
    // garbled length. A recovery slice needs 4 bytes more for its exponent.
    const bool sane = packetLength >= Par2Packet::kHeaderSize && packetLength % 4 == 0 &&
                      packetLength <= length - at &&
                      (recoverySlice ? packetLength >= Par2Packet::kHeaderSize + 4
                                     : packetLength <= kLargestSmallPacket);
    if (!sane)
        return 0;
    Md5 md5;
    // The MD5 covers the header from kHashedFrom on and then the body, so the body must be added
    // after this, in file order.
    md5.Add(header.data() + Par2Packet::kHashedFrom, header.size() - Par2Packet::kHashedFrom);
    Packet packet;
    packet.setId = Par2Packet::DigestAt(header, 32);
    packet.type = type;
    const std::uint64_t bodyLength = packetLength - Par2Packet::kHeaderSize;
    bool whole = false;
    if (recoverySlice) {
        // Only hashed: its slice is read again when a rebuild needs it.
        std::uint64_t done = 0;
        std::string exponent(4, '\0');
        while (done < bodyLength) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bodyLength - done));
            if (ReadAt(file, at + Par2Packet::kHeaderSize + done, buffer.data(), n) != n)
                break;
            // The first read holds at least these 4 bytes, since a shorter body was refused above.
            if (done == 0)
                std::memcpy(exponent.data(), buffer.data(), 4);
            md5.Add(buffer.data(), n);
            done += n;
        }
        packet.exponent = Par2Packet::U32At(exponent, 0);
        // The data starts behind the exponent: a body of 1004 bytes gives 1000 bytes of slice
        // data.
        packet.where = {path, at + Par2Packet::kHeaderSize + 4, bodyLength - 4};
        whole = done == bodyLength;
    } else {
        packet.body.resize(static_cast<std::size_t>(bodyLength));
        whole = ReadAt(file, at + Par2Packet::kHeaderSize, packet.body.data(),
                       packet.body.size()) == packet.body.size();
        md5.Add(packet.body.data(), packet.body.size());
    }
    if (!whole || md5.Finish() != Par2Packet::DigestAt(header, Par2Packet::kMd5Offset))
        return 0;
    Take(std::move(packet));
    return packetLength;
}

// Keeps a packet whose MD5 has held. A main packet whose sizes disagree is counted as damaged and
// dropped, yet ReadPacket still returns its length, so the scan goes on behind it.
void Par2SetReader::Take(Packet packet) {
    if (!m_haveMain && packet.type == std::string(Par2Packet::kMainType, 16) &&
        packet.body.size() >= 12) {
        const std::uint32_t count = Par2Packet::U32At(packet.body, 8);
        // The body is the slice size (8 bytes), the count (4) and 16 bytes for each ID, so 3 files
        // need at least 60 bytes. Further whole IDs may follow, but are not taken into the list.
        // 16ull keeps a large count from overflowing 32 bits.
        if (packet.body.size() < 12 + 16ull * count || (packet.body.size() - 12) % 16 != 0) {
            ++m_damagedPackets;
            return;
        }
        m_haveMain = true;
        m_setId = packet.setId;
        m_sliceSize = Par2Packet::U64At(packet.body, 0);
        for (std::uint32_t i = 0; i < count; ++i)
            m_fileIds.push_back(Par2Packet::DigestAt(packet.body, 12 + 16 * i));
    }
    m_packets.push_back(std::move(packet));
}

// Gives one entry for each ID of the main packet, in its order, even when no other packet
// describes it; such an entry has described false. Without a main packet the list is empty.
std::vector<Par2FileEntry> Par2SetReader::Files() const {
    std::vector<Par2FileEntry> files(m_fileIds.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].id = m_fileIds[i];
    auto find = [&](const Md5::Digest& id) -> Par2FileEntry* {
        for (Par2FileEntry& entry : files)
            if (entry.id == id)
                return &entry;
        return nullptr;
    };
    for (const Packet& packet : m_packets) {
        if (!m_haveMain || packet.setId != m_setId || packet.body.size() < 16)
            continue;
        Par2FileEntry* entry = find(Par2Packet::DigestAt(packet.body, 0));
        if (entry == nullptr)
            continue;
        // Critical packets are repeated in the volumes, so the first usable one fills the entry
        // and later copies are passed over.
        if (packet.type == std::string(Par2Packet::kFileDescriptionType, 16) && !entry->described &&
            packet.body.size() >= 56) {
            entry->described = true;
            entry->md5 = Par2Packet::DigestAt(packet.body, 16);
            entry->md5First16k = Par2Packet::DigestAt(packet.body, 32);
            entry->length = Par2Packet::U64At(packet.body, 48);
            std::string name = packet.body.substr(56);
            // The name is padded with zeros to a multiple of 4 bytes; it ends at the first of
            // them.
            name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
            entry->name = name;
        } else if (packet.type == std::string(Par2Packet::kSliceChecksumType, 16) &&
                   entry->slices.empty()) {
            // Each slice takes 20 bytes, an MD5 and a CRC-32, behind the 16 bytes of the file ID:
            // a body of 56 bytes gives two, at 16 and 36.
            for (std::size_t at = 16; at + 20 <= packet.body.size(); at += 20)
                entry->slices.emplace_back(Par2Packet::DigestAt(packet.body, at),
                                           Par2Packet::U32At(packet.body, at + 16));
        }
    }
    return files;
}

// Slices whose length is not the set's slice size are left out. Of several with the same exponent,
// emplace keeps the one read first.
std::map<std::uint32_t, Par2RecoverySlice> Par2SetReader::RecoverySlices() const {
    std::map<std::uint32_t, Par2RecoverySlice> slices;
    for (const Packet& packet : m_packets)
        if (m_haveMain && packet.setId == m_setId &&
            packet.type == std::string(Par2Packet::kRecoverySliceType, 16) &&
            packet.where.dataLength == m_sliceSize)
            slices.emplace(packet.exponent, packet.where);
    return slices;
}

} // namespace recovery
