#pragma once

#include <cstddef>

namespace platform {

// How many files this process may hold open at once, after raising its own
// limit as far as the system lets it (the soft limit to the hard one on
// POSIX; Windows has no such limit on its handles, and a large figure is
// given). Asked afresh at each call.
std::size_t OpenFileLimit();

} // namespace platform
