// Pasting into a work of 200 voices x 500 bars, eight elements a bar: an
// element paste before the first note of a voice (every following element
// of the voice moved, the whole-work undo entry, the touched bars
// formatted) and ten bars pasted ten times after the first bar.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_paste_bench && build-bench/bench/mvd_paste_bench
#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "PasteEngine.h"
#include "ProcessState.h"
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

void BuildWork(TWork& work)
{
    FreeAllVoices(work);
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.NominalLength = 129;
            for (int i = 0; i < ElementsPerBar; ++i) {
                TElementPtr e = NewElement();
                SetElementKind(e.get(), i % 2 ? KindStaccato : 10 + (i * 7 + b) % 30);
                SetElementPosition(e.get(), 1 + 32 * (i / 2));
                SetNoteValue(e.get(), 4);
                bar->Elements.Add(std::move(e));
            }
        }
    }
}

void Prepare(TWork& work)
{
    InstallEditingHooks();
    BuildWork(work);
    ProgramSettings.UndoMax = 2;
}

// One quarter note with its staccato, pasted before the first note of voice
// 100: every element of the voice moves a quarter on and one bar is added.
void BM_ElementPasteMovingAVoice(benchmark::State& state)
{
    TWork& work = CurrentWork();
    Prepare(work);
    ClearBufferList(ClipboardList(), true);
    AddToSelection(&ActiveBuffer(), 100, 3, 0, 0);
    AddToSelection(&ActiveBuffer(), 100, 3, 0, 1);
    RecordBufferEntry("Symbol", BufferElements, 2, 100, 3, 0, { .Selection = &ActiveBuffer() }, ClipboardList(), 305);
    for (auto _ : state) {
        Cursor = TCursorState();
        Cursor.Stiak = 100;
        Cursor.Taak = 0;
        Cursor.Elak = 0;
        PasteBuffer(ClipboardList(), 10);
        state.PauseTiming();
        Undo();
        ClearBufferList(RedoList(), true);
        state.ResumeTiming();
    }
    ClearBufferList(UndoList(), true);
    FreeAllVoices(work);
}
BENCHMARK(BM_ElementPasteMovingAVoice)->Unit(benchmark::kMillisecond)->Iterations(10);

// Ten bars of voice 50 pasted ten times after bar 0: a hundred bars
// inserted, the whole-work undo entry, the target bars formatted.
void BM_TenBarsTenTimes(benchmark::State& state)
{
    TWork& work = CurrentWork();
    Prepare(work);
    ClearBufferList(ClipboardList(), true);
    std::vector<TBar*> bars;
    for (int b = 10; b < 20; ++b)
        bars.push_back(work.VoiceList[50]->Bars[b]);
    RecordBufferEntry("Takte", BufferBars, 10, 50, 10, 0, { .BarList = &bars }, ClipboardList(), 652);
    DialogHooks().PasteSpecial = [](const TBufferList&, TPasteChoice& c) {
        c.Tab = PasteTabBars;
        c.Variant = 1;
        c.Count = 10;
        return 1;
    };
    for (auto _ : state) {
        Cursor = TCursorState();
        Cursor.Stiak = 50;
        PasteBuffer(ClipboardList(), 0);
        state.PauseTiming();
        Undo();
        ClearBufferList(RedoList(), true);
        state.ResumeTiming();
    }
    ClearBufferList(UndoList(), true);
    FreeAllVoices(work);
}
BENCHMARK(BM_TenBarsTenTimes)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
