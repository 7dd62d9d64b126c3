#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Transfer buffers start on a page boundary: the kernel copies file data into
// and out of an aligned buffer much faster than into one a few bytes off.
inline constexpr std::size_t kBufferAlignment = 4096;

// The buffer is cut by hand from a plain block a page larger, so the allocator
// can hand the same memory back piece after piece; its aligned allocation maps
// (and the kernel zeroes) fresh pages for every block of this size.
struct AlignedDelete {
    char* block = nullptr; // what was allocated; the buffer starts inside it
    void operator()(char* p) const;
};
using Buffer = std::unique_ptr<char[], AlignedDelete>;

// Allocates a block of n bytes, or gives nullptr when memory is short:
// the caller turns that into a result, not a crash.
Buffer TryAllocate(std::size_t n);

// Test seam: a predicate that makes TryAllocate fail for the sizes it accepts.
// An empty predicate restores normal allocation. Returns the previous predicate.
using AllocationFailure = std::function<bool(std::size_t n)>;
AllocationFailure SetAllocationFailure(AllocationFailure fails);

} // namespace platform
