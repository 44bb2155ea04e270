// The selection filter over a large selection: the rows of both modes and
// filtering with one group unchecked. The cost follows the selection, one
// map look-up per entry.
#include "SelectionFilter.h"
#include "SelectionWork.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

// A voice of mixed notes, rests and staccatos on two layers, all selected.
TVoice* MixedVoice(int elements)
{
    // The second argument here is 8, but the loop below sets every element's kind again, so the
    // kinds the benchmarks see come only from that loop.
    TVoice* voice = bench::BuildSelectionVoice(elements, 8);
    int i = 0;
    for (const auto& bar : voice->Bars)
        for (const auto& e : bar->Elements) {
            // The kind follows the running count i, element by element: i=0 gives a rest, i=1 kind
            // 8, i=2 a staccato, and i=3 a rest again. The layer follows i%2, so each
            // kind-and-layer pair comes back every six elements.
            SetElementKind(e.get(), i % 3 == 0 ? KindRest : i % 3 == 1 ? 8 : KindStaccato);
            SetElementLayer(e.get(), i % 2);
            ++i;
        }
    return voice;
}

void BM_FilterRowsGrouped(benchmark::State& state)
{
    TVoice* voice = MixedVoice(static_cast<int>(state.range(0)));
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
    // The start state is taken once, before the loop, so only the building of the rows is timed.
    const TSelectionFilterState start = StartSelectionFilter(selection);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFilterRows(selection, start));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    selection.Entries.clear();
}
BENCHMARK(BM_FilterRowsGrouped)->Arg(10000)->Arg(100000);

void BM_FilterRowsSingle(benchmark::State& state)
{
    TVoice* voice = MixedVoice(static_cast<int>(state.range(0)));
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
    TSelectionFilterState start = StartSelectionFilter(selection);
    // The same start state with GroupMode false gives the rows of the other mode.
    start.GroupMode = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFilterRows(selection, start));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    selection.Entries.clear();
}
BENCHMARK(BM_FilterRowsSingle)->Arg(10000)->Arg(100000);

void BM_ApplyFilter(benchmark::State& state)
{
    TVoice* voice = MixedVoice(static_cast<int>(state.range(0)));
    TActiveBuffer selection;
    for (auto _ : state) {
        // The selection, its start state and the rows are rebuilt untimed each round, so every
        // timed call starts from the whole voice selected.
        state.PauseTiming();
        bench::SelectWholeVoice(selection, voice);
        TSelectionFilterState start = StartSelectionFilter(selection);
        // range(1) picks grouped rows (1) or single rows (0).
        start.GroupMode = state.range(1) != 0;
        std::vector<TSelectionFilterRow> rows = BuildFilterRows(selection, start);
        // Unchecking the first row leaves exactly one group out of the filter.
        rows[0].Checked = false;
        state.ResumeTiming();
        ApplySelectionFilter(selection, start, rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    selection.Entries.clear();
}
BENCHMARK(BM_ApplyFilter)->Args({ 100000, 1 })->Args({ 100000, 0 });

} // namespace

BENCHMARK_MAIN();
