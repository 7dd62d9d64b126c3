/*
 * Checks the alignment of the buffers TryAllocate gives, the seam that makes chosen sizes fail,
 * and the reuse of a block given back. The seam and the kept block outlive a single call, so the
 * tests put both back in order.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(TransferBuffer, StartsOnAPageBoundaryAndFailsOnlyWhereTheSeamSays) {
    for (std::size_t n : {std::size_t{1}, std::size_t{1001}, std::size_t{2079153}}) {
        platform::Buffer buffer = platform::TryAllocate(n);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % platform::kBufferAlignment, 0u);
        buffer[n - 1] = 'x'; // the whole block is usable
    }
    // The limit is exact: 1001 fails and 1000 does not. The former rule is restored below, or
    // later allocations would fail too.
    auto previous = platform::SetAllocationFailure([](std::size_t n) { return n > 1000; });
    EXPECT_EQ(platform::TryAllocate(1001), nullptr);
    EXPECT_NE(platform::TryAllocate(1000), nullptr);
    platform::SetAllocationFailure(previous);
    EXPECT_NE(platform::TryAllocate(1001), nullptr);
}

TEST(TransferBuffer, ABlockGivenBackIsHandedOutAgainForTheNextPiece) {
    // Starts with no block kept from earlier, so the reuse seen below is of this test's own block.
    platform::ReleaseKeptBuffer();
    char* first = nullptr;
    {
        platform::Buffer buffer = platform::TryAllocate(1457665);
        first = buffer.get();
    }
    {
        platform::Buffer again = platform::TryAllocate(1457665); // the next piece
        EXPECT_EQ(again.get(), first);
        platform::Buffer second = platform::TryAllocate(1457665); // while one is out
        EXPECT_NE(second.get(), first);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.get()) % platform::kBufferAlignment, 0u);
    }
    platform::ReleaseKeptBuffer();
}
