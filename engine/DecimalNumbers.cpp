/*
 * Reads and writes decimal numbers without locale or errno. The three readers share one saturating
 * step and differ in what they skip, where they stop and which ceiling they pass; the writers
 * build on std::to_string.
 */
#include "engine/DecimalNumbers.h"

namespace engine {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::uint64_t AddDigit(std::uint64_t value, char c, std::uint64_t ceiling) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so nothing overflows. With ceiling 4294967295 and value
    // 429496729, digit 5 still fits, while digit 6 gives the ceiling. Once there, the value stays
    // there whatever digits follow.
    return value > (ceiling - digit) / 10 ? ceiling : value * 10 + digit;
}

} // namespace

std::uint32_t ReadNumberAsStrtoul(const std::string& text, std::size_t from) {
    std::size_t i = from;
    // A from at or past the end skips both loops and gives 0, so a line too short for its key is
    // harmless.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = AddDigit(value, text[i], UINT32_MAX);
    }
    return static_cast<std::uint32_t>(value);
}

std::uint64_t ReadLeadingDigits(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            break;
        }
        value = AddDigit(value, c, UINT64_MAX);
    }
    return value;
}

std::optional<std::uint64_t> ParseDigitsOnly(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::uint64_t kTooLarge = std::uint64_t{UINT32_MAX} + 1;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        // Goes on after saturating, so a stray character behind a huge number still gives nullopt.
        value = AddDigit(value, c, kTooLarge);
    }
    return value;
}

std::string WithThousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits left: 1457664 gets commas at i = 1 and i = 4, with 6 and 3 left.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string ByteCount(std::uint64_t n) {
    return WithThousands(n) + (n == 1 ? " byte" : " bytes");
}

std::string CountOf(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace engine
