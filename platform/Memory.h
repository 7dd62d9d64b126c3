#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Allocates a block of n bytes, or gives nullptr when memory is short:
// the caller turns that into a result, not a crash.
std::unique_ptr<char[]> TryAllocate(std::size_t n);

// Test seam: a predicate that makes TryAllocate fail for the sizes it accepts.
// An empty predicate restores normal allocation. Returns the previous predicate.
using AllocationFailure = std::function<bool(std::size_t n)>;
AllocationFailure SetAllocationFailure(AllocationFailure fails);

} // namespace platform
