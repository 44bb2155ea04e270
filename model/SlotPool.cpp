#include "SlotPool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace mvd {

namespace {

constexpr std::size_t HugePageSize = TSlotPool::SlabSize;
constexpr std::size_t BlockStep = 16;
constexpr std::size_t StepsUpTo = 128;
constexpr std::size_t LargestBlock = 512;

// Pools of 16, 32, 48, ... 128 bytes, then 256 and 512: the element lists
// of bars hold a few to a dozen pointers, and rounding nine of them up to a
// power of two would leave 40 % of a large work's list bytes unused.
TSlotPool& BlockPool(std::size_t bytes)
{
    static TSlotPool* pools[] = { new TSlotPool(16), new TSlotPool(32), new TSlotPool(48), new TSlotPool(64),
        new TSlotPool(80), new TSlotPool(96), new TSlotPool(112), new TSlotPool(128), new TSlotPool(256),
        new TSlotPool(512) };
    constexpr std::size_t Stepped = StepsUpTo / BlockStep;
    if (bytes <= StepsUpTo)
        return *pools[bytes == 0 ? 0 : (bytes - 1) / BlockStep];
    return *pools[bytes <= 256 ? Stepped : Stepped + 1];
}

} // namespace

void AdviseHugePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (address + HugePageSize - 1) & ~(std::uintptr_t(HugePageSize) - 1);
    const std::uintptr_t end = (address + size) & ~(std::uintptr_t(HugePageSize) - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

namespace {

constexpr std::size_t LargeBlockThreshold = std::size_t(1) << 20;

std::size_t WholeHugePages(std::size_t bytes)
{
    return (bytes + HugePageSize - 1) & ~(HugePageSize - 1);
}

// A mapping of whole huge pages on a huge-page boundary, advised to take
// huge pages.
void* MapHugePages(std::size_t bytes)
{
    const std::size_t size = WholeHugePages(bytes);
    void* raw = ::mmap(nullptr, size + HugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (address + HugePageSize - 1) & ~(std::uintptr_t(HugePageSize) - 1);
    if (start > address)
        ::munmap(raw, start - address);
    if (const std::uintptr_t tail = address + size + HugePageSize - (start + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + size), tail);
    void* block = reinterpret_cast<void*>(start);
    AdviseHugePages(block, size);
    return block;
}

} // namespace

void* AllocateLargeBlock(std::size_t bytes)
{
    if (!MVD_SLOT_POOLS || bytes < LargeBlockThreshold)
        return ::operator new(bytes);
    return MapHugePages(bytes);
}

void FreeLargeBlock(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (!MVD_SLOT_POOLS || bytes < LargeBlockThreshold)
        ::operator delete(block);
    else
        ::munmap(block, WholeHugePages(bytes));
}

void* AllocateBlock(std::size_t bytes)
{
    if (!MVD_SLOT_POOLS || bytes > LargestBlock)
        return ::operator new(bytes);
    return BlockPool(bytes).Allocate();
}

void FreeBlock(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (!MVD_SLOT_POOLS || bytes > LargestBlock)
        ::operator delete(block);
    else
        BlockPool(bytes).Free(block);
}

TSlotPool::TSlotPool(std::size_t slotSize)
    : m_slotSize(std::max(slotSize, sizeof(TFreeSlot)))
{
    if (m_slotSize > SlabSize)
        throw std::invalid_argument("slot larger than a slab");
}

// A pool starts with small slabs, each twice the one before, and takes
// slabs of one huge page only once it is large: the ten pools a small score
// touches then cost a few hundred kilobytes, not a huge page each. The size
// of the i-th slab follows from i, so only the slabs' addresses are kept.
namespace {

constexpr std::size_t FirstSlabSize = std::size_t(64) << 10;

std::size_t SlabSizeAt(std::size_t index, std::size_t slotSize)
{
    std::size_t size = index >= 6 ? TSlotPool::SlabSize : std::min(FirstSlabSize << index, TSlotPool::SlabSize);
    // A slot larger than the early slabs starts with a slab that holds one.
    while (size < slotSize)
        size *= 2;
    return size;
}

} // namespace

TSlotPool::~TSlotPool()
{
    for (std::size_t i = 0; i < m_slabs.size(); ++i)
        ::munmap(m_slabs[i], SlabSizeAt(i, m_slotSize));
}

// A full-sized slab lies on a huge-page boundary, so that the kernel can
// back it with one huge page: a large work then takes a few hundred page
// faults, not tens of thousands. Slots are cut from a slab one after the
// other.
void TSlotPool::AddSlab()
{
    const std::size_t size = SlabSizeAt(m_slabs.size(), m_slotSize);
    void* slab = nullptr;
    if (size >= SlabSize) {
        slab = MapHugePages(size);
    } else {
        slab = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (slab == MAP_FAILED)
            throw std::bad_alloc();
    }
    try {
        m_slabs.push_back(slab);
    } catch (...) {
        ::munmap(slab, size);
        throw;
    }
    m_next = static_cast<char*>(slab);
    m_end = m_next + size / m_slotSize * m_slotSize;
}

void* TSlotPool::Allocate()
{
    if (m_free) {
        TFreeSlot* slot = m_free;
        m_free = slot->Next;
        return slot;
    }
    if (m_next == m_end)
        AddSlab();
    void* slot = m_next;
    m_next += m_slotSize;
    return slot;
}

void TSlotPool::Free(void* slot)
{
    auto* freed = static_cast<TFreeSlot*>(slot);
    freed->Next = m_free;
    m_free = freed;
}

} // namespace mvd
