/*
 * Writes and reads the pieces PAR 2.0 packets are made of: little-endian integers, raw digests and
 * zero-padded text. The Append functions add to the end of a string the caller goes on building,
 * while the At functions read at a byte offset and throw when the bytes run out. Build joins
 * Header's 64 bytes and the body, then fills in the MD5.
 */
#include "engine/recovery/Par2Packet.h"

#include <stdexcept>

namespace recovery {

void Par2Packet::AppendU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void Par2Packet::AppendU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void Par2Packet::AppendDigest(std::string& out, const Md5::Digest& digest) {
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// The outer % 4 leaves text already aligned as it is: 5 bytes get 3 zeros, 8 get none.
void Par2Packet::AppendPadded(std::string& out, const std::string& text) {
    out += text;
    out.append((4 - text.size() % 4) % 4, '\0');
}

// Goes from the highest byte down, so bytes 01 02 00 00 give 0x0201.
std::uint32_t Par2Packet::U32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return value;
}

std::uint64_t Par2Packet::U64At(const std::string& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return value;
}

Md5::Digest Par2Packet::DigestAt(const std::string& bytes, std::size_t at) {
    if (at + 16 > bytes.size())
        throw std::out_of_range("digest beyond the packet");
    Md5::Digest digest{};
    for (std::size_t i = 0; i < 16; ++i)
        digest[i] = static_cast<std::uint8_t>(bytes[at + i]);
    return digest;
}

std::string Par2Packet::Header(const Md5::Digest& setId, const char* type,
                               std::uint64_t bodyLength) {
    // The length is given because the magic holds a zero byte, where a plain C string would end.
    std::string header(kMagic, 8);
    AppendU64(header, kHeaderSize + bodyLength);
    header.append(16, '\0');
    AppendDigest(header, setId);
    header.append(type, 16);
    return header;
}

std::string Par2Packet::Build(const Md5::Digest& setId, const char* type, const std::string& body) {
    std::string packet = Header(setId, type, body.size()) + body;
    // The hash starts at byte 32, past the MD5 field, so filling bytes 16 to 31 afterwards does
    // not change what was hashed.
    const Md5::Digest md5 = Md5::Of(packet.data() + kHashedFrom, packet.size() - kHashedFrom);
    packet.replace(kMd5Offset, 16, reinterpret_cast<const char*>(md5.data()), 16);
    return packet;
}

} // namespace recovery
