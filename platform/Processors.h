#pragma once

#include <cstddef>

namespace platform {

// The processors this process may run on: those of its affinity mask (taskset,
// a container's share), not all the machine has; at least 1.
std::size_t UsableProcessors();

} // namespace platform
