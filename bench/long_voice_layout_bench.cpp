// A new layout of one long voice as "Layout erstellen..." makes and shows
// it: one part of four quarter notes a bar, spaced as note entry spaces
// them, from 4,000 bars to 32,767 (the most a voice holds). Each case
// reports its CPU time and the most heap memory the new layout takes above
// what the work holds ("peak_MB", counted by the allocation functions of
// this program). Twice the bars should cost about twice the time and the
// memory, not four times.
#include "DefaultParameterSet.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "ViewSwitching.h"
#include "Work.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Heap bytes in use, and the most in use since the last mark.
std::atomic<int64_t> heapInUse { 0 };
std::atomic<int64_t> heapPeak { 0 };

void* Counted(void* p)
{
    if (!p)
        throw std::bad_alloc();
    const int64_t now = heapInUse += static_cast<int64_t>(malloc_usable_size(p));
    for (int64_t peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) { }
    return p;
}

void Uncounted(void* p) noexcept
{
    if (!p)
        return;
    heapInUse -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

void* Aligned(size_t size, std::align_val_t align)
{
    void* p = nullptr;
    const size_t alignment = std::max(static_cast<size_t>(align), sizeof(void*));
    return posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
}

} // namespace

void* operator new(size_t size)
{
    return Counted(std::malloc(size ? size : 1));
}
void* operator new[](size_t size)
{
    return Counted(std::malloc(size ? size : 1));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    return p ? Counted(p) : nullptr;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    return p ? Counted(p) : nullptr;
}
void* operator new(size_t size, std::align_val_t align)
{
    return Counted(Aligned(size, align));
}
void* operator new[](size_t size, std::align_val_t align)
{
    return Counted(Aligned(size, align));
}
void operator delete(void* p) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, size_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    Uncounted(p);
}

namespace {

using namespace mvd;

void BM_NewLayoutOfALongVoice(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    TWork work;
    TActiveWorkScope scope(work);
    work.ParameterSet = DefaultParameterSet();
    InitSystemDefDefaults(&work.ConceptSystemDef);
    test::AddArialFontTable(work);
    TVoice* voice = test::AddViewVoice(work, "Fl\xF6te");
    const int quarter = work.ParameterSet.SpaceTable(0, 6);
    for (int b = 0; b < bars; ++b) {
        TBar* bar = test::AddViewBar(voice);
        for (int q = 0; q < 4; ++q)
            SetRelativeWidth(test::AddViewNote(bar, 1 + 32 * q, 4, 18 + q), quarter);
    }
    int64_t peak = 0;
    int systems = 0;
    for (auto _ : state) {
        heapPeak = heapInUse.load();
        const int64_t before = heapInUse;
        const int index = AppendNewLayout();
        SwitchScoreView(index);
        peak = std::max(peak, heapPeak - before);
        state.PauseTiming();
        systems = 0;
        for (const auto& item : work.LayoutList[index]->Items)
            systems += item->As<TSystemLine>() ? 1 : 0;
        SwitchScoreView(-1);
        work.LayoutList.Clear();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["systems"] = systems;
    state.SetComplexityN(bars);
}
BENCHMARK(BM_NewLayoutOfALongVoice)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
// Eight bars more, so that the last page would hold two systems, as with
// 32,767 bars: every size spreads its bars anew over one line fewer and
// two to spare that page.
BENCHMARK(BM_NewLayoutOfALongVoice)
    ->Name("BM_NewLayoutOfALongVoiceSparingItsLastPage")
    ->Arg(4008)
    ->Arg(8008)
    ->Arg(16008)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
