#pragma once

// The three ways Vesk reads a decimal number, each where a different rule
// holds, and the way it writes one. All readers saturate instead of wrapping,
// so a huge number never passes for a small one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// As strtoul reads base 10 into 32 bits: white space skipped from `from` on,
// then digits up to the first other character; no digits give 0, a larger
// number the largest. The description reader's rule for its counts.
std::uint32_t ReadNumberAsStrtoul(const std::string& text, std::size_t from = 0);

// The digits at the start of text, up to the first other character, in 64
// bits (no white space skipped; none give 0). The size typed in the archive
// parameters dialog.
std::uint64_t ReadLeadingDigits(std::string_view text);

// A number written with digits only, nothing else: nullopt for an empty text
// or any other character; above 32 bits it reads as 2^32, so it is still seen
// as too large. The command line's sizes and counts.
std::optional<std::uint64_t> ParseDigitsOnly(std::string_view text);

// 1457664 as "1,457,664", as messages write sizes and counts.
std::string WithThousands(std::uint64_t n);
// A length in bytes as messages write it: "1 byte", "1,457,664 bytes".
std::string ByteCount(std::uint64_t n);
// A count with its noun: "1 piece", "3 pieces".
std::string CountOf(std::uint64_t n, const char* one, const char* many);

} // namespace engine
