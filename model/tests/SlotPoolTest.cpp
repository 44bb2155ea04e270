// The slot pool under the model's elements and bars: distinct aligned
// slots, freed slots reused, new slabs only when the free ones run out,
// slabs doubling from a small first one to a huge page.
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
    // The growing slabs (64 KiB to 2 MiB), then one more of 2 MiB.
    constexpr size_t FirstSlab = size_t(64) << 10;
    size_t capacity = 0;
    size_t slabs = 0;
    for (size_t size = FirstSlab; size <= TSlotPool::SlabSize; size *= 2, ++slabs)
        capacity += size / 88;
    capacity += TSlotPool::SlabSize / 88;
    ++slabs;
    ASSERT_EQ(slabs, 7u);
    std::vector<void*> slots;
    for (size_t i = 0; i < FirstSlab / 88; ++i)
        slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.SlabCount(), 1u);
    while (slots.size() < capacity + 10) {
        slots.push_back(pool.Allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()) % 8, 0u);
    }
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
    EXPECT_EQ(pool.SlabCount(), slabs + 1);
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
    EXPECT_EQ(pool.SlabCount(), slabs + 1);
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
