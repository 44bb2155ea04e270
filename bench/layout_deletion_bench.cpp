// Deleting a layout of a work of 200 voices x 500 bars, eight elements a
// bar, two of them tied to a layout, and a per-layout offset for every
// bar: every bar of every voice is visited once, the deleted layout's
// elements removed, the later layouts' elements and offsets renumbered.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_layout_deletion_bench && build-bench/bench/mvd_layout_deletion_bench
#include "Bar.h"
#include "Layout.h"
#include "LayoutManagement.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int ElementsPerBar = 8;
constexpr int Layouts = 3;

void BuildWork(TWork& work)
{
    FreeAllVoices(work);
    work.LayoutList.Clear();
    for (int l = 0; l < Layouts; ++l) {
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "Layout " + std::to_string(l);
        work.LayoutList.Add(std::move(layout));
    }
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            for (int i = 0; i < ElementsPerBar; ++i) {
                TElementPtr e = NewElement();
                const bool tied = i >= ElementsPerBar - 2;
                SetElementKind(e.get(), tied ? KindDynamics : 10 + (i * 7 + b) % 30);
                SetElementPosition(e.get(), 1 + 16 * (i / 2));
                SetNoteValue(e.get(), 5);
                if (tied) {
                    SetLayoutSpecific(e.get(), true);
                    e->LayoutIndex = i == ElementsPerBar - 1 ? 0 : 2;
                }
                bar->Elements.Add(std::move(e));
            }
            TLayoutOffset offset;
            offset.ElementId = static_cast<int32_t>(b);
            offset.LayoutIndex = b % Layouts;
            voice->Offsets.push_back(offset);
        }
    }
}

void BM_DeleteLayout(benchmark::State& state)
{
    TWork& work = CurrentWork();
    for (auto _ : state) {
        state.PauseTiming();
        BuildWork(work);
        state.ResumeTiming();
        if (!DeleteLayout(work, 0)) {
            state.SkipWithError("nothing deleted");
            break;
        }
    }
    state.counters["bars"] = static_cast<double>(Voices) * Bars;
    FreeAllVoices(work);
    work.LayoutList.Clear();
}
BENCHMARK(BM_DeleteLayout)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
