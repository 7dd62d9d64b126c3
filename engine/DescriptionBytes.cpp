/*
 * Builds a whole description in memory, as CR LF text lines or as a binary header followed by the
 * name without a terminator.
 */
#include "engine/DescriptionBytes.h"

namespace engine {

std::string DescriptionBytes(DescriptionFormat format, const std::string& storedName,
                             std::uint32_t count) {
    if (format == DescriptionFormat::Text) {
        return "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=" + std::to_string(count) + "\r\n" +
               storedName + "\r\n\r\n";
    }
    const auto byte = [](std::uint32_t value) { return static_cast<char>(value & 0xFF); };
    std::string bytes = "VESK";
    bytes += byte(1); // version
    bytes += byte(1); // minimum version needed to read it
    // Low byte first, as ReadBinaryDescription puts it together: 300 is written as 44, then 1 (44
    // + 256).
    bytes += byte(count);
    bytes += byte(count >> 8);
    bytes += byte(static_cast<std::uint32_t>(storedName.size()));
    bytes += byte(static_cast<std::uint32_t>(storedName.size()) >> 8);
    return bytes + storedName;
}

} // namespace engine
