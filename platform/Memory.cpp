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

std::unique_ptr<char[]> TryAllocate(std::size_t n) {
    if (Failure() && Failure()(n)) {
        return nullptr;
    }
    return std::unique_ptr<char[]>(new (std::nothrow) char[n]);
}

AllocationFailure SetAllocationFailure(AllocationFailure fails) {
    return std::exchange(Failure(), std::move(fails));
}

} // namespace platform
