// Storage for the many small objects of a work (elements, bars, the element
// lists of bars): slots of one size cut from large slabs. A work of a million
// elements so costs a few hundred allocations instead of a million, its
// objects lie in memory in the order they were made (a work read from a file
// in file order, which writing it walks again), and once a pool is large its
// slabs' pages are faulted in as huge pages where the system allows: the
// first touch of fresh memory, page by page, costs more than reading or
// writing the work itself. A pool's first slabs are small and double up to
// SlabSize, so that a small score's pools take little memory.
// Freed slots are reused first; slabs stay for the life of the process. Like
// the model, a pool serves one thread.
//
// Builds with AddressSanitizer take every object from the global heap, so
// that each keeps its own red zones and quarantine and a use after free is
// still caught.
#pragma once

#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MVD_SLOT_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MVD_SLOT_POOLS 0
#endif
#endif
#ifndef MVD_SLOT_POOLS
#define MVD_SLOT_POOLS 1
#endif

namespace mvd {

class TSlotPool {
public:
    explicit TSlotPool(std::size_t slotSize);
    ~TSlotPool();
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;

    // A slot of slotSize bytes, aligned for any object of that size;
    // std::bad_alloc when no slab can be had.
    void* Allocate();
    void Free(void* slot);

    std::size_t SlotSize() const { return m_slotSize; }
    std::size_t SlabCount() const { return m_slabs.size(); }
    static constexpr std::size_t SlabSize = std::size_t(2) << 20;

private:
    struct TFreeSlot {
        TFreeSlot* Next;
    };

    void AddSlab();

    std::size_t m_slotSize;
    TFreeSlot* m_free = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::vector<void*> m_slabs;
};

// Asks the kernel to back the whole huge pages inside [data, data + size)
// with huge pages; for buffers of megabytes, before they are first written.
void AdviseHugePages(void* data, std::size_t size);

// The pool of one type's objects: created on first use and never destroyed,
// so that works freed while the program ends still find it. Objects of
// another size (a type derived later) go to the global heap.
template <typename T>
TSlotPool& PoolOf()
{
    static TSlotPool* pool = new TSlotPool(sizeof(T));
    return *pool;
}

template <typename T>
void* AllocatePooled(std::size_t size)
{
    if (!MVD_SLOT_POOLS || size != sizeof(T))
        return ::operator new(size);
    return PoolOf<T>().Allocate();
}

template <typename T>
void FreePooled(void* p, std::size_t size)
{
    if (!p)
        return;
    if (!MVD_SLOT_POOLS || size != sizeof(T))
        ::operator delete(p);
    else
        PoolOf<T>().Free(p);
}

// Blocks of any size: up to 512 bytes from pools of slot sizes in steps of
// 16 bytes up to 128, then 256 and 512; larger ones from the global heap.
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes);

// Buffers of a megabyte and more on huge-page boundaries, given huge pages;
// smaller ones from the global heap.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes);

// A standard allocator over one of those pairs.
template <typename T, void* (*Allocate)(std::size_t), void (*Free)(void*, std::size_t)>
struct TBlockAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = TBlockAllocator<U, Allocate, Free>;
    };
    TBlockAllocator() = default;
    template <typename U>
    TBlockAllocator(const TBlockAllocator<U, Allocate, Free>&)
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { Free(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TBlockAllocator<U, Allocate, Free>&) const
    {
        return true;
    }
};

// For the short vectors every bar holds.
template <typename T>
using TPooledAllocator = TBlockAllocator<T, AllocateBlock, FreeBlock>;
// For the vectors that grow with the work (the element index).
template <typename T>
using TLargeBlockAllocator = TBlockAllocator<T, AllocateLargeBlock, FreeLargeBlock>;

} // namespace mvd
