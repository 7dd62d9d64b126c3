#pragma once

#include "engine/recovery/Md5.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace recovery {

// The frame of every PAR 2.0 packet: the magic, the whole packet's length, the
// MD5 of everything after that MD5 (set ID, type, body), the recovery set ID
// and the 16-byte type; the body follows, a multiple of 4 bytes long. All
// integers are little-endian.
class Par2Packet {
public:
    static constexpr std::size_t kHeaderSize = 64;
    static constexpr std::size_t kMd5Offset = 16;
    static constexpr std::size_t kHashedFrom = 32;
    static constexpr char kMagic[9] = "PAR2\0PKT";

    static constexpr char kMainType[17] = "PAR 2.0\0Main\0\0\0\0";
    static constexpr char kFileDescriptionType[17] = "PAR 2.0\0FileDesc";
    static constexpr char kSliceChecksumType[17] = "PAR 2.0\0IFSC\0\0\0\0";
    static constexpr char kRecoverySliceType[17] = "PAR 2.0\0RecvSlic";
    static constexpr char kCreatorType[17] = "PAR 2.0\0Creator\0";

    // A whole packet around body (whose length must be a multiple of 4).
    static std::string Build(const Md5::Digest& setId, const char* type, const std::string& body);
    // The header of a packet whose body is bodyLength bytes, with its MD5
    // left as zeros (for a body written as it is computed); the MD5 is of
    // the header's last 32 bytes and then the body.
    static std::string Header(const Md5::Digest& setId, const char* type, std::uint64_t bodyLength);

    static void AppendU32(std::string& out, std::uint32_t value);
    static void AppendU64(std::string& out, std::uint64_t value);
    static void AppendDigest(std::string& out, const Md5::Digest& digest);
    // text padded with zero bytes to a multiple of 4.
    static void AppendPadded(std::string& out, const std::string& text);

    static std::uint32_t U32At(const std::string& bytes, std::size_t at);
    static std::uint64_t U64At(const std::string& bytes, std::size_t at);
    static Md5::Digest DigestAt(const std::string& bytes, std::size_t at);
};

} // namespace recovery
