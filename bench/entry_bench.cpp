// Note entry in a large work (200 voices of 500 bars): a pitch key that
// stays in its bar must cost nothing proportional to the work; a bar
// advance records a whole-work undo entry, whose time and size are
// reported. Slur keys and the span partner search are measured beside them.
#include "Bar.h"
#include "BufferList.h"
#include "InputCommands.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SymbolEntry.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;

void Add(TBar* bar, int step, double position, int value)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), step + 5);
    SetElementPosition(e.get(), position);
    SetNoteValue(e.get(), value);
    bar->Elements.Add(std::move(e));
}

void BuildWork()
{
    TWork& work = CurrentWork();
    if (!work.VoiceList.Empty())
        return;
    work.ParameterSet.SetEntryLayerCount(1);
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        voice->Header.OwnIndex = static_cast<uint16_t>(v);
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.NominalLength = 129;
            bar->Header.BarNumber = b + 1;
            // Half a bar of notes: room for two more quarters.
            Add(bar, 14 + (v + b) % 7, 1, 4);
            Add(bar, 16, 33, 4);
        }
    }
    Modes.KeyLayout = 2;
    Modes.InputMode = 0;
    Entry.EntryVariant = 1;
}

void PutCursor(int bar)
{
    Cursor.Stiak = Voices / 2;
    Cursor.Taak = bar;
    Cursor.Elak = 1;
    Entry.InputTemplate = DefaultNote;
    Entry.LayerClosed.fill(false);
}

void BM_PitchKeyInItsBar(benchmark::State& state)
{
    BuildWork();
    TBar* bar = GetBar(Voices / 2, Bars / 2);
    for (auto _ : state) {
        PutCursor(Bars / 2);
        ApplyInputCommand(17, -1, 0, -1);
        state.PauseTiming();
        DeleteElementAt(bar, bar->Elements.Count() - 1);
        UndoList().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PitchKeyInItsBar)->Unit(benchmark::kMicrosecond);

void BM_BarAdvanceAtTheEndOfAVoice(benchmark::State& state)
{
    BuildWork();
    TVoice* voice = VoiceList()[Voices / 2];
    double entryBytes = 0;
    for (auto _ : state) {
        PutCursor(Bars - 1);
        Entry.CloseBarIncomplete = true;
        ApplyInputCommand(17, -1, 0, -1);
        state.PauseTiming();
        entryBytes = static_cast<double>(UndoList()[UndoList().Count() - 1]->Stream.Size());
        DestroyBar(voice->Bars[voice->Bars.Count() - 1]);
        voice->Bars.Delete(voice->Bars.Count() - 1);
        UndoList().Clear();
        state.ResumeTiming();
    }
    state.counters["entry_MB"] = entryBytes / 1e6;
}
BENCHMARK(BM_BarAdvanceAtTheEndOfAVoice)->Unit(benchmark::kMillisecond)->Iterations(5);

// A slur opened and closed two bars later: the span searches look at the
// window of bars around the element, never at the whole voice or work.
void BM_SlurStartAndEnd(benchmark::State& state)
{
    BuildWork();
    TBar* first = GetBar(Voices / 2, Bars / 2);
    TBar* last = GetBar(Voices / 2, Bars / 2 + 2);
    for (auto _ : state) {
        int p = 0;
        int q = 0;
        EnterSymbol(first, 217, p, -1, q);
        p = 1;
        EnterSymbol(last, 223, p, -1, q);
        state.PauseTiming();
        DeleteElementAt(first, first->Elements.Count() - 1);
        DeleteElementAt(last, last->Elements.Count() - 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SlurStartAndEnd)->Unit(benchmark::kMicrosecond);

// The partner search of a span end walks to the end of its voice when the
// span is left open: its cost grows with the voice, not with the work.
void BM_CloseSpanSymbolWithoutPartner(benchmark::State& state)
{
    BuildWork();
    TBar* first = GetBar(Voices / 2, 0);
    int p = 0;
    int q = 0;
    EnterSymbol(first, 217, p, -1, q);
    const std::array<TSpanBytePair, 4> pairs { TSpanBytePair { 0xC0, 6 }, TSpanBytePair { 1, 5 } };
    for (auto _ : state)
        benchmark::DoNotOptimize(CloseSpanSymbol(KindSlurStart, KindSlurEnd, Voices / 2, pairs, p, 0));
    DeleteElementAt(first, p);
}
BENCHMARK(BM_CloseSpanSymbolWithoutPartner)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
