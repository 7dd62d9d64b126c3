#pragma once

// The choices both front ends offer by number: the memory settings and the
// cluster sizes of the archive parameters.

#include <cstddef>
#include <cstdint>

namespace engine {

// The buffer limits of the memory setting, by its index ("Max Memory").
inline constexpr std::uint32_t kMemoryLimits[] = {1048576, 2097152, 4194304, 8388608, 16777216};
inline constexpr std::uint16_t kDefaultMemoryIndex = 1;

// The cluster sizes offered as presets, by their index.
inline constexpr std::uint32_t kClusterPresets[] = {512, 1024, 2048, 4096};

// The entry at index of a table, or its first one when index lies outside it.
template <typename T, std::size_t N> constexpr T PresetOrFirst(const T (&table)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : table[0];
}

} // namespace engine
