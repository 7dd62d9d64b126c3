#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A disk size offered by name, with the cluster size that goes with it.
struct SizePreset {
    const char* name;
    std::uint32_t bytes;
    std::uint32_t clusterSize;
};

// floppy, zip, fat32 (the largest file FAT32 holds, and the largest piece)
// and cd (700 MiB), in the order the usage text names them.
extern const SizePreset kSizePresets[4];

// A piece size as typed: a preset's name, or a number (decimals allowed with
// a unit, "1.5M") with an optional unit: K, M, G, KiB, MiB, GiB count in 1024s,
// KB, MB, GB in 1000s; case does not matter. A size with a fraction of a byte
// is rounded down. Sets preset for a size given by name.
struct SizeValue {
    std::uint32_t bytes = 0;
    const SizePreset* preset = nullptr;
};
std::optional<SizeValue> ParseSize(std::string_view text, std::string& problem);

// The piece size that cuts a source of length bytes into count pieces, all of
// one length but the last, which is no longer; nullopt with problem set when
// no such size exists (the source is too short, or its pieces too long).
std::optional<std::uint32_t> SizeForPieceCount(std::uint64_t length, std::uint32_t count,
                                               std::string& problem);

} // namespace cli
