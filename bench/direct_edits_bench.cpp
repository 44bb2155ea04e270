// The direct editing commands in a large work (200 voices of 500 bars,
// voice 0 the template of all others, one layout): respelling, forming an
// abbreviation and moving the input note stay within their bar or voice;
// splitting a bar records the whole work and enters every layout.
#include "Bar.h"
#include "BufferList.h"
#include "DirectEdits.h"
#include "ElementIds.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Selection.h"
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
    SetElementId(e.get(), NextElementId(WorkHeader()));
    bar->Elements.Add(std::move(e));
}

void BuildWork()
{
    TWork& work = CurrentWork();
    if (!work.VoiceList.Empty())
        return;
    InstallEditingHooks();
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        voice->Header.OwnIndex = static_cast<uint16_t>(v);
        voice->Header.TemplateVoice = v == 0 ? -1 : 0;
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.NominalLength = 129;
            bar->Header.BarNumber = b + 1;
            bar->Header.Key = 8;
            Add(bar, 9, 1, 5);
            Add(bar, 9, 17, 5);
            Add(bar, 10, 33, 4);
            Add(bar, 12, 65, 3);
        }
    }
    work.LayoutList.Add(std::make_unique<TLayout>());
    work.ParameterSet.SetShiftStep(16);
    ProgramSettings.UndoMax = 50;
    Modes.InputMode = 0;
    Entry.EntryVariant = 1;
}

// The command at a cursor in the middle of the work, undone outside the
// timing.
template <typename Command>
void AtCursor(benchmark::State& state, int element, std::initializer_list<int> selected, Command command)
{
    BuildWork();
    for (auto _ : state) {
        Cursor.Stiak = Voices / 2;
        Cursor.Taak = Bars / 2;
        Cursor.Elak = element;
        FreeListWithItems(&ActiveBuffer());
        for (int i : selected)
            AddToSelection(&ActiveBuffer(), Voices / 2, Bars / 2, 0, i);
        benchmark::DoNotOptimize(command());
        state.PauseTiming();
        Undo();
        RedoList().Clear();
        state.ResumeTiming();
    }
}

void BM_Respell(benchmark::State& state) { AtCursor(state, 2, { 2 }, RespellSelection); }
BENCHMARK(BM_Respell)->Unit(benchmark::kMicrosecond);

void BM_MakeAbbreviation(benchmark::State& state) { AtCursor(state, 0, { 0, 1 }, MakeAbbreviation); }
BENCHMARK(BM_MakeAbbreviation)->Unit(benchmark::kMicrosecond);

void BM_MoveInputNote(benchmark::State& state) { AtCursor(state, 2, {}, [] { return MoveInputNote(1); }); }
BENCHMARK(BM_MoveInputNote)->Unit(benchmark::kMicrosecond);

void BM_SplitBarWithLayout(benchmark::State& state) { AtCursor(state, 1, {}, SplitBar); }
BENCHMARK(BM_SplitBarWithLayout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
