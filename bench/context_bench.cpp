// The keys that follow the selection, in a work of 200 voices of 500 bars:
// refilling the context action list after a key release (a letter
// selected), widening the selection to a whole voice, and a step key of the
// chord-symbol mode with its undo entry and the removal of the placeholder
// it leaves. None of them may cost in proportion to the work.
#include "Bar.h"
#include "BufferList.h"
#include "InstallEditingHooks.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SymbolEntry.h"
#include "TextEntryKeys.h"
#include "Voice.h"
#include "Work.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int Voice = Voices / 2;
constexpr int Bar = Bars / 2;

void BuildWork()
{
    bench::ReplaceWithLargeWork(Voices, Bars);
    InstallEditingHooks();
    UndoList().Clear();
    RedoList().Clear();
}

void BM_RebuildLocalActionListWithALetter(benchmark::State& state)
{
    bench::BenchApp();
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-context";
    {
        Tgrundwindow window(bench::FreshUserTree(root));
        window.show();
        QCoreApplication::processEvents();
        BuildWork();
        TBar* bar = GetBar(Voice, Bar);
        TScoreElement* letter = test::AddViewSymbol(bar, 33, KindLetter, 10);
        Cursor.Stiak = Voice;
        Cursor.Taak = Bar;
        Cursor.Elak = letter->Place.Index;
        Modes.InputMode = 1;
        FreeListWithItems(&ActiveBuffer());
        AddToSelection(&ActiveBuffer(), Voice, Bar, 0, letter->Place.Index);
        for (auto _ : state)
            window.RebuildLocalActionList();
        state.counters["local"] = static_cast<double>(window.KeyActions.Lists[LocalList].Actions.size());
        FreeListWithItems(&ActiveBuffer());
        FreeAllVoices(CurrentWork());
        window.FormClose();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_RebuildLocalActionListWithALetter)->Unit(benchmark::kMicrosecond);

// Two elements of different kinds in two bars: the next step is the voice.
void BM_WidenToTheWholeVoice(benchmark::State& state)
{
    BuildWork();
    Cursor.Stiak = Voice;
    Cursor.Taak = Bar;
    Cursor.Elak = 0;
    Modes.InputMode = 1;
    size_t selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreeListWithItems(&ActiveBuffer());
        AddToSelection(&ActiveBuffer(), Voice, Bar, 0, 0);
        AddToSelection(&ActiveBuffer(), Voice, Bar + 1, 0, 6);
        state.ResumeTiming();
        WidenSelection();
        selected = ActiveBuffer().Entries.size();
    }
    state.counters["selected"] = static_cast<double>(selected);
    FreeListWithItems(&ActiveBuffer());
    FreeAllVoices(CurrentWork());
}
BENCHMARK(BM_WidenToTheWholeVoice)->Unit(benchmark::kMillisecond);

// "Nächste Zählzeit" from a chord-symbol placeholder: a bars entry, the new
// placeholder at the next note and the old one removed from the voice.
void BM_StepKeyWithEntryAndPlaceholderRemoval(benchmark::State& state)
{
    BuildWork();
    CurrentWork().ParameterSet.SetChordStepChoice(0);
    Modes.InputMode = 2;
    TBar* bar = GetBar(Voice, Bar);
    int p = 4; // the quarter at 65
    int q = p;
    ProgramSettings.UndoMax = 50;
    TTextKeyContext context;
    const int elements = bar->Elements.Count();
    for (auto _ : state) {
        state.PauseTiming();
        p = 4;
        EnterSymbol(bar, 262, p, -1, q);
        Cursor.Stiak = Voice;
        Cursor.Taak = Bar;
        Cursor.Elak = p;
        FreeListWithItems(&ActiveBuffer());
        AddToSelection(&ActiveBuffer(), Voice, Bar, 0, p);
        state.ResumeTiming();
        StepKey(370, context);
        state.PauseTiming();
        // Back to the work as it was: the entry put back, the placeholder
        // made for the step gone.
        Undo();
        RedoList().Clear();
        while (bar->Elements.Count() > elements)
            DeleteElementAt(bar, bar->Elements.Count() - 1);
        state.ResumeTiming();
    }
    FreeListWithItems(&ActiveBuffer());
    FreeAllVoices(CurrentWork());
}
BENCHMARK(BM_StepKeyWithEntryAndPlaceholderRemoval)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
