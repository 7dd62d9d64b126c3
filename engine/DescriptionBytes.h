#pragma once

#include "engine/ArchiveEngine.h"

#include <cstdint>
#include <string>

namespace engine {

// The bytes of a description that records storedName and count pieces, in
// either form, as WriteDescription writes them: "VESK", versions 1 and 1, the
// count and the name's length in 16 bits and the name; or the six text lines
// "TEXTVESK", "Ver=1", "MinVer=1", "Files=" and the count, the name and an
// empty line, each ended by CR LF.
std::string DescriptionBytes(DescriptionFormat format, const std::string& storedName,
                             std::uint32_t count);

// The longest stored name each form reads back whole: the binary reader takes
// 255 bytes, the text reader 99 characters a line.
inline constexpr std::size_t kLongestBinaryName = 255;
inline constexpr std::size_t kLongestTextName = 99;

} // namespace engine
