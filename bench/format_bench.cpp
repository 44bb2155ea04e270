// Cost of formatting every bar of a large work with a full entry set: 200
// voices of 500 bars, each bar a beamed run, a chord with a second and
// accidentals, a rest, marks and a slur.
#include "BarFormatting.h"
#include "Bar.h"
#include "ParameterSet.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace mvd;

// Together 100,000 bars; the per-bar counter at the end multiplies by both again, so they must
// match what BuildWork creates.
constexpr int Voices = 200;
constexpr int Bars = 500;

// Creates an element, sets its kind, position and note value, and moves ownership into the bar's
// element list; the raw pointer returned lets callers set further fields after the move.
TScoreElement* Add(TBar* bar, int kind, double position, int value = 4)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    SetNoteValue(e.get(), value);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

TScoreElement* AddSymbol(TBar* bar, int kind, double position, double anchor, double extent)
{
    TScoreElement* e = Add(bar, kind, position, 0);
    SetSymbolVerticalPosition(e, anchor);
    SetSymbolExtent(e, extent);
    return e;
}

// base runs from 14 to 22 with the seed, so neighbouring bars differ in pitch. The run's kinds
// step by (i*3)%5, giving offsets 0, 3, 1 and 4: seed 0 yields kinds 19, 22, 20 and 23 at
// positions 1, 17, 33 and 49, all beamed with stem length -7.
void FillBar(TBar* bar, int seed)
{
    const int base = 14 + seed % 9;
    for (int i = 0; i < 4; ++i) {
        TScoreElement* n = Add(bar, 5 + base + (i * 3) % 5, 1 + 16 * i, 5);
        SetBeamState(n, 1);
        SetStemLength(n, -7);
    }
    AddSymbol(bar, KindSlurStart, 1, base, 2);
    AddSymbol(bar, KindStaccato, 17, base + 3, 1);
    AddSymbol(bar, KindStaccato, 33, base + 1, 1);
    AddSymbol(bar, KindSlurEnd, 49, base + 4, 2);
    // base and base+1 make the chord's second; each note takes accidental 2 and stem length 7, the
    // opposite sign to the run.
    for (int step : { base, base + 1, base + 4 }) {
        TScoreElement* n = Add(bar, 5 + step, 65, 4);
        SetAccidental(n, 2);
        SetStemLength(n, 7);
    }
    Add(bar, KindRest, 97, 4);
}

TFormatSet InputSet()
{
    TFormatSet set;
    set.SetCodes({ 1, 3, 2, 25, 11, 5, 6, 8, 17, 18, 4, 13, 9, 10, 14, 26, 27, 28 });
    return set;
}

void BuildWork(TWork& work)
{
    // The tables are set before any bar exists: only row 0 of the space table and field 0 of the
    // first 15 beam-group entries get values.
    TParameterSet& p = work.ParameterSet;
    p.SetDefaultStemLengthA(75);
    p.SetDefaultStemLengthB(70);
    p.SetStemReferenceSteps(0, 20);
    for (int c = 0; c < 15; ++c)
        p.SetBeamGroupTable(c, 0, 2);
    for (int column = 0; column < 56; ++column)
        p.SetSpaceTable(0, column, 10);
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->BarIndex = b;
            bar->VoiceIndex = v;
            FillBar(bar, v + b);
        }
    }
}

void BM_FormatEveryBar(benchmark::State& state)
{
    // Static, so the work is built on the first call only and later runs reuse it; the scope is
    // opened before building, so BuildWork and FormatBar both run inside it.
    static TWork work;
    TActiveWorkScope scope(work);
    if (work.VoiceList.Empty())
        BuildWork(work);
    const TFormatSet set = InputSet();
    double seconds = 0;
    for (auto _ : state) {
        // Only the formatting loop is timed, summed over all iterations, so building the work
        // stays out of the per-bar figure.
        const auto start = std::chrono::steady_clock::now();
        for (const auto& voice : work.VoiceList)
            for (const auto& bar : voice->Bars)
                FormatBar(bar.get(), set);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // With Iterations(3) this is 300,000 bars; 1.5 s in total would give 5 us per bar.
    const double bars = static_cast<double>(state.iterations()) * Voices * Bars;
    state.SetItemsProcessed(static_cast<int64_t>(bars));
    state.counters["us_per_bar"] = seconds * 1e6 / bars;
}
BENCHMARK(BM_FormatEveryBar)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
