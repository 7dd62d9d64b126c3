#include "cli/SizeArgument.h"

#include "engine/ArchiveEngine.h"
#include "engine/Arithmetic.h"
#include "engine/DecimalNumbers.h"

#include <cctype>
#include <iterator>

namespace cli {

namespace {

// The largest piece: sizes are kept in 32 bits.
constexpr std::uint64_t kLargestPiece = UINT32_MAX;

constexpr std::uint64_t kKibi = 1024;
constexpr std::uint64_t kKilo = 1000;

struct Unit {
    const char* suffix; // compared without regard to case
    std::uint64_t bytes;
};

constexpr Unit kUnits[] = {
    {"", 1},
    {"K", kKibi},
    {"M", kKibi* kKibi},
    {"G", kKibi* kKibi* kKibi},
    {"KiB", kKibi},
    {"MiB", kKibi* kKibi},
    {"GiB", kKibi* kKibi* kKibi},
    {"KB", kKilo},
    {"MB", kKilo* kKilo},
    {"GB", kKilo* kKilo* kKilo},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

const Unit* FindUnit(std::string_view suffix) {
    for (const Unit& unit : kUnits) {
        if (SameIgnoringCase(suffix, unit.suffix)) {
            return &unit;
        }
    }
    return nullptr;
}

// More fractional digits than this say nothing more about a size in bytes;
// 10^10 times a gibibyte still fits in 64 bits.
constexpr std::size_t kMaxFractionDigits = 10;

std::string LargestPieceText() {
    return engine::WithThousands(kLargestPiece) + " bytes (fat32)";
}

// The digits of a size, with those after a point: "1.5M" reads 1 and 5, and
// the unit begins at end. None for a point with no digit after it.
struct Number {
    std::string_view whole;
    std::string_view fraction;
    std::size_t end = 0;
};

std::optional<Number> ReadNumber(std::string_view text) {
    const auto digitsFrom = [&](std::size_t at) {
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        return at;
    };
    Number number;
    const std::size_t digitsEnd = digitsFrom(0);
    number.whole = text.substr(0, digitsEnd);
    number.end = digitsEnd;
    if (digitsEnd < text.size() && text[digitsEnd] == '.') {
        number.end = digitsFrom(digitsEnd + 1);
        number.fraction = text.substr(digitsEnd + 1, number.end - digitsEnd - 1);
        if (number.fraction.empty()) {
            return std::nullopt;
        }
    }
    return number;
}

} // namespace

const SizePreset kSizePresets[4] = {
    {"floppy", CArchiveEngine::kFloppyDiskSize, 512},
    {"zip", CArchiveEngine::kZipDiskSize, 2048},
    // The largest cluster FAT32 formats large volumes with: the room kept for
    // the description is never too small.
    {"fat32", static_cast<std::uint32_t>(kLargestPiece), 32768},
    // An ISO 9660 disk's sectors.
    {"cd", 700 * 1024 * 1024, 2048},
};

std::optional<SizeValue> ParseSize(std::string_view text, std::string& problem) {
    for (const SizePreset& preset : kSizePresets) {
        if (text == preset.name) {
            return SizeValue{preset.bytes, &preset};
        }
    }
    const std::string given(text);
    const auto usage = [&] {
        problem = "--size " + given +
                  ": give a number of bytes, a number with K, M or G (1024-based: KiB, MiB, "
                  "GiB) or KB, MB or GB (1000-based), or floppy, zip, fat32 or cd";
        return std::nullopt;
    };
    const std::optional<Number> number = ReadNumber(text);
    if (!number) {
        return usage();
    }
    std::string_view whole = number->whole;
    std::string_view fraction = number->fraction;
    const std::size_t numberEnd = number->end;
    const Unit* unit = FindUnit(text.substr(numberEnd));
    if (whole.empty() || unit == nullptr) {
        return usage();
    }
    if (!fraction.empty() && unit->bytes == 1) {
        problem = "--size " + given + ": a number of bytes is whole; give a unit with a fraction";
        return std::nullopt;
    }
    // ParseDigitsOnly reads anything above 32 bits as 2^32: still too large
    // after the unit, without overflowing 64 bits.
    const std::uint64_t units = *engine::ParseDigitsOnly(whole);
    std::uint64_t bytes = units * unit->bytes;
    if (fraction.size() > kMaxFractionDigits) {
        fraction = fraction.substr(0, kMaxFractionDigits);
    }
    if (!fraction.empty()) {
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < fraction.size(); ++i) {
            scale *= 10;
        }
        bytes += *engine::ParseDigitsOnly(fraction) * unit->bytes / scale;
    }
    if (bytes == 0) {
        problem = "--size " + given + ": a piece must hold at least one byte";
        return std::nullopt;
    }
    if (bytes > kLargestPiece) {
        problem =
            "--size " + given + ": " +
            (units >= (std::uint64_t{1} << 32) ? std::string("more")
                                               : engine::WithThousands(bytes) + " bytes is more") +
            " than the largest piece, " + LargestPieceText();
        return std::nullopt;
    }
    return SizeValue{static_cast<std::uint32_t>(bytes), nullptr};
}

std::optional<std::uint32_t> SizeForPieceCount(std::uint64_t length, std::uint32_t count,
                                               std::string& problem) {
    const std::string pieces = std::to_string(count) + (count == 1 ? " piece" : " pieces");
    if (length < count) {
        problem = "--pieces " + std::to_string(count) + ": a source of " +
                  engine::ByteCount(length) + " cannot be cut into " + pieces;
        return std::nullopt;
    }
    const std::uint64_t size = engine::DivideRoundingUp(length, count);
    if (size > kLargestPiece) {
        problem = "--pieces " + std::to_string(count) +
                  ": each piece would be more than the "
                  "largest piece, " +
                  LargestPieceText() + "; give more pieces";
        return std::nullopt;
    }
    // Pieces of one length and a shorter last: count - 1 pieces of size must
    // leave something for the last one.
    if ((count - 1) * size >= length) {
        const std::uint64_t fewer = engine::DivideRoundingUp(length, size);
        std::string other = std::to_string(fewer);
        if (size > 1) {
            other += " or " + std::to_string(engine::DivideRoundingUp(length, size - 1));
        }
        problem = "--pieces " + std::to_string(count) + ": a source of " +
                  engine::ByteCount(length) + " cannot be cut into " + pieces +
                  " of one length with a last one no longer; " + other + " can";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);
}

} // namespace cli
