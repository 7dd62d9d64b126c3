#include "platform/Memory.h"

#include <new>
#include <utility>

namespace platform {

namespace {
AllocationFailure& Failure() {
    static AllocationFailure fails;
    return fails;
}
} // namespace

void AlignedDelete::operator()(char* p) const {
    ::operator delete[](p, std::align_val_t(kBufferAlignment));
}

Buffer TryAllocate(std::size_t n) {
    if (Failure() && Failure()(n)) {
        return nullptr;
    }
    return Buffer(new (std::align_val_t(kBufferAlignment), std::nothrow) char[n]);
}

AllocationFailure SetAllocationFailure(AllocationFailure fails) {
    return std::exchange(Failure(), std::move(fails));
}

} // namespace platform
