#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Transfer buffers start on a page boundary: the kernel copies file data into
// and out of an aligned buffer much faster than into one a few bytes off.
inline constexpr std::size_t kBufferAlignment = 4096;

// Every piece asks for its buffer and gives it back, and a piece must not pay
// for fresh pages each time: the C library maps (and the kernel zeroes) new
// memory for every aligned block of this size, and a plain one freed between
// pieces is often not found again behind the small allocations made meanwhile.
// So the block given back is kept and handed out again for the next request
// of about its size (never one less than half as large, so a lower memory
// limit also lowers what is held), and the buffer is cut from it on a page
// boundary by hand.
struct AlignedDelete {
    char* block = nullptr; // what was allocated; the buffer starts inside it
    std::size_t size = 0;  // its usable size from the buffer's start
    void operator()(char* p) const;
};
using Buffer = std::unique_ptr<char[], AlignedDelete>;

// Allocates a block of n bytes, or gives nullptr when memory is short:
// the caller turns that into a result, not a crash. Safe on any thread.
Buffer TryAllocate(std::size_t n);
// Gives the kept block back to the system.
void ReleaseKeptBuffer();

// Test seam: a predicate that makes TryAllocate fail for the sizes it accepts.
// An empty predicate restores normal allocation. Returns the previous predicate.
using AllocationFailure = std::function<bool(std::size_t n)>;
AllocationFailure SetAllocationFailure(AllocationFailure fails);

} // namespace platform
