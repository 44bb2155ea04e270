// Throughput of the model's hot paths over a large work: element attribute
// access and bar and element lookup, as drawing and formatting use them;
// the memory-bar search of the command-state refresh and the layout upkeep
// of a bar insertion.
#include "Bar.h"
#include "LayoutBarUpkeep.h"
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

// The search after each key press, for the cursor bar of a middle voice:
// range 0 a bar whose first note lies in no other bar, so that every one of
// the 100,000 bars is given up; range 1 a bar of the work's 30-bar pattern,
// which comes back in every voice with runs reaching back to bar 0; range 2
// as range 0 with every bar's kind summary dropped, as after opening the
// work (the first search reads every element).
void BM_FindSimilarBar(benchmark::State& state)
{
    BuildLargeWork();
    const int voice = Voices / 2;
    const int bar = Bars / 2;
    TScoreElement* first = GetBar(voice, bar)->Elements[0];
    const int kind = GetElementKind(first);
    if (state.range(0) != 1)
        SetElementKind(first, KindLastNote - 1);
    int barFound = 0;
    int voiceFound = 0;
    bool sameCount = false;
    for (auto _ : state) {
        if (state.range(0) == 2) {
            state.PauseTiming();
            for (const auto& v : CurrentWork().VoiceList)
                for (const auto& b : v->Bars)
                    DropKindSummary(b.get());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(FindSimilarBar(voice, bar, barFound, sameCount, voiceFound));
    }
    SetElementKind(first, kind);
    state.counters["found"] = barFound;
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(Voices) * Bars,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindSimilarBar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A bar inserted into the first voice of a layout that shows every voice
// on one sheet, lines of four bars, and removed again: the entries' upkeep
// (the line updates of the drawing layer are measured in mvd_layout_bench).
void BM_InsertBarInLayout(benchmark::State& state)
{
    BuildLargeWork();
    TWork& work = CurrentWork();
    work.LayoutList.Clear();
    auto layout = std::make_unique<TLayout>();
    layout->Bytes417[1] = 1; // "Neue Takte automatisch anfügen"
    auto sheet = CreateItemSystemDef();
    sheet->Id = 1;
    for (int v = 0; v < Voices; ++v) {
        auto staff = std::make_unique<TStaffEntry>();
        staff->Voice = v;
        sheet->Staves.Add(std::move(staff));
    }
    auto use = std::make_unique<TLayoutItem>();
    use->Kind = ItemSheetUse;
    use->Payload = std::move(sheet);
    layout->Items.Add(std::move(use));
    for (int b = 0; b < Bars; b += 4) {
        TSystemLine line;
        for (int k = b; k < b + 4; ++k)
            line.BarEntries.push_back(TBarEntry { 1, static_cast<int16_t>(k), 0, 0, 0, std::nullopt });
        line.BarEntryCount = 4;
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSystemLine;
        item->Payload = std::move(line);
        layout->Items.Add(std::move(item));
    }
    work.LayoutList.Add(std::move(layout));
    for (auto _ : state) {
        InsertBarInLayout(0, 0, Bars / 2);
        RemoveBarFromLayouts(0, Bars / 2);
    }
    work.LayoutList.Clear();
}
BENCHMARK(BM_InsertBarInLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
