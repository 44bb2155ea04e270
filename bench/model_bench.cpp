// Throughput of the model's hot paths over a large work: element attribute
// access and bar and element lookup, as drawing and formatting use them.
#include "Bar.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int ElementsPerBar = 8;

void BuildLargeWork()
{
    TWork& work = CurrentWork();
    if (work.VoiceList.Count() == Voices)
        return;
    FreeAllVoices();
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->BarIndex = b;
            bar->VoiceIndex = v;
            for (int i = 0; i < ElementsPerBar; ++i) {
                TElementPtr e = NewElement();
                SetElementKind(e.get(), i % 4 == 3 ? KindStaccato : 10 + (i * 7 + b) % 30);
                SetElementPosition(e.get(), 1 + 16 * (i / 2));
                SetNoteValue(e.get(), 5);
                SetDots(e.get(), i % 3 == 0 ? 1 : 0);
                bar->Elements.Add(std::move(e));
            }
        }
    }
}

void BM_ElementAttributes(benchmark::State& state)
{
    BuildLargeWork();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& voice : CurrentWork().VoiceList)
            for (const auto& bar : voice->Bars)
                for (const auto& e : bar->Elements) {
                    TScoreElement* p = e.get();
                    sum += GetElementPosition(p) + GetPitchStep(p) + GetNoteValue(p) + GetElementDuration(p)
                        + GetElementLayer(p) + GetBeamState(p);
                }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Voices * Bars * ElementsPerBar);
}
BENCHMARK(BM_ElementAttributes)->Unit(benchmark::kMillisecond);

void BM_BarAndElementLookup(benchmark::State& state)
{
    BuildLargeWork();
    for (auto _ : state) {
        int kinds = 0;
        for (int v = 0; v < Voices; ++v)
            for (int b = 0; b <= Bars; ++b) // one past the end: the empty bar
                for (int i = 0; i <= ElementsPerBar; ++i)
                    kinds += GetElementKind(GetElement(v, b, i));
        benchmark::DoNotOptimize(kinds);
    }
    state.SetItemsProcessed(state.iterations() * Voices * (Bars + 1) * (ElementsPerBar + 1));
}
BENCHMARK(BM_BarAndElementLookup)->Unit(benchmark::kMillisecond);

void BM_BarContentLength(benchmark::State& state)
{
    BuildLargeWork();
    for (auto _ : state) {
        int64_t total = 0;
        for (int v = 0; v < Voices; ++v)
            for (int b = 0; b < Bars; ++b)
                total += GetBarContentLength(GetBar(v, b));
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * Voices * Bars);
}
BENCHMARK(BM_BarContentLength)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
