// The slot pool under the model's elements and bars: distinct aligned
// slots, freed slots reused, new slabs only when the free ones run out.
#include "SlotPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace mvd {
namespace {

TEST(SlotPool, SlotsAreDistinctAlignedAndReusedBeforeNewSlabs)
{
    TSlotPool pool(88);
    const size_t perSlab = TSlotPool::SlabSize / 88;
    std::vector<void*> slots;
    for (size_t i = 0; i < perSlab + 10; ++i) {
        slots.push_back(pool.Allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()) % 8, 0u);
    }
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
    EXPECT_EQ(pool.SlabCount(), 2u);
    for (void* slot : slots)
        static_cast<char*>(slot)[87] = 1; // every byte of every slot is ours

    // Freed slots come back, the last freed first, and no slab is added.
    pool.Free(slots[5]);
    pool.Free(slots[7]);
    EXPECT_EQ(pool.Allocate(), slots[7]);
    EXPECT_EQ(pool.Allocate(), slots[5]);
    for (void* slot : slots)
        pool.Free(slot);
    for (size_t i = 0; i < slots.size(); ++i)
        pool.Allocate();
    EXPECT_EQ(pool.SlabCount(), 2u);
}

TEST(SlotPool, BlocksOfEverySizeHoldTheirBytes)
{
    for (size_t bytes : { size_t(1), size_t(16), size_t(17), size_t(72), size_t(128), size_t(129), size_t(256),
             size_t(257), size_t(512), size_t(513), size_t(1) << 20,
             (size_t(3) << 20) + 5 }) {
        SCOPED_TRACE(bytes);
        auto* small = static_cast<uint8_t*>(AllocateBlock(bytes));
        auto* large = static_cast<uint8_t*>(AllocateLargeBlock(bytes));
        for (size_t i = 0; i < bytes; ++i)
            small[i] = large[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(small[bytes - 1], large[bytes - 1]);
        FreeBlock(small, bytes);
        FreeLargeBlock(large, bytes);
    }
}

} // namespace
} // namespace mvd
