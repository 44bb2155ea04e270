// What keeping selections valid costs when elements are freed: freeing a
// whole voice of a large work with nothing, a few or very many elements
// selected, and deleting single elements while a large selection stands.
#include "Bar.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int ElementsPerBar = 8;

void FillVoice(TVoice* voice, int voiceIndex)
{
    while (voice->Bars.Count() < Bars) {
        TBar* bar = voice->Bars.Add(CreateBar());
        bar->BarIndex = voice->Bars.Count() - 1;
        bar->VoiceIndex = voiceIndex;
    }
    for (const auto& bar : voice->Bars) {
        while (bar->Elements.Count() < ElementsPerBar) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), 10 + bar->Elements.Count());
            SetElementPosition(e.get(), 1 + 16 * bar->Elements.Count());
            bar->Elements.Add(std::move(e));
        }
    }
}

void BuildLargeWork()
{
    TWork& work = CurrentWork();
    while (work.VoiceList.Count() < Voices)
        work.VoiceList.Add(CreateVoice());
    for (int v = 0; v < Voices; ++v)
        FillVoice(work.VoiceList[v], v);
}

// Selects `count` elements spread over the voices other than voice 0, and
// one element of voice 0 when count is not 0. Entries are appended directly:
// AddToSelection's duplicate check would dominate the set-up.
void SelectSpread(int count)
{
    TActiveBuffer& s = ActiveBuffer();
    FreeListWithItems(&s);
    const auto select = [&s](int voice, int bar, int index) {
        s.Entries.push_back({ GetBar(voice, bar), voice, GetElement(voice, bar, index), 0 });
    };
    if (count > 0)
        select(0, 0, 0);
    for (int k = 1; k < count; ++k)
        select(1 + k % (Voices - 1), (k / Voices) % Bars, (k / (Voices * Bars)) % ElementsPerBar);
}

// Untimed: voice 0 full again and the selection of the benchmark's size.
void Refill(benchmark::State& state)
{
    state.PauseTiming();
    FillVoice(VoiceList()[0], 0);
    SelectSpread(static_cast<int>(state.range(0)));
    state.ResumeTiming();
}

void BM_ClearVoiceWithSelection(benchmark::State& state)
{
    BuildLargeWork();
    for (auto _ : state) {
        Refill(state);
        ClearVoiceBars(VoiceList()[0]);
    }
    state.SetItemsProcessed(state.iterations() * Bars * ElementsPerBar);
    FreeListWithItems(&ActiveBuffer());
}
BENCHMARK(BM_ClearVoiceWithSelection)->Arg(0)->Arg(100)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DeleteElementsWithSelection(benchmark::State& state)
{
    BuildLargeWork();
    for (auto _ : state) {
        Refill(state);
        for (int b = 0; b < 50; ++b)
            DeleteElementAt(GetBar(0, b), 1);
    }
    state.SetItemsProcessed(state.iterations() * 50);
    FreeListWithItems(&ActiveBuffer());
}
BENCHMARK(BM_DeleteElementsWithSelection)->Arg(0)->Arg(100)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
