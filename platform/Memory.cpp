#include "platform/Memory.h"

#include <cstdint>
#include <new>
#include <utility>

namespace platform {

namespace {
AllocationFailure& Failure() {
    static AllocationFailure fails;
    return fails;
}
} // namespace

void AlignedDelete::operator()(char*) const { delete[] block; }

Buffer TryAllocate(std::size_t n) {
    if (Failure() && Failure()(n)) {
        return nullptr;
    }
    char* block = new (std::nothrow) char[n + kBufferAlignment - 1];
    if (block == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t skip = (kBufferAlignment - address % kBufferAlignment) % kBufferAlignment;
    return Buffer(block + skip, AlignedDelete{block});
}

AllocationFailure SetAllocationFailure(AllocationFailure fails) {
    return std::exchange(Failure(), std::move(fails));
}

} // namespace platform
