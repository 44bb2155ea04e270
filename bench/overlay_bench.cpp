// The key overlay relabelled after every key of a cursor run through a
// large work (200 voices x 500 bars), the overlay shown: with force (every
// key's action found again in the table, the context list and the menu,
// pictures taken from the cache) and without (the geometry only, since
// neither the input mode nor the modifiers changed).
#include "BenchWindow.h"
#include "InstallEditingHooks.h"
#include "KeyOverlay.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Work.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace mvd;

void RelabelAfterCursorKeys(benchmark::State& state, bool force)
{
    bench::BenchApp();
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-overlay";
    {
        Tgrundwindow window(bench::FreshUserTree(root));
        window.show();
        QCoreApplication::processEvents();
        TWork& work = CurrentWork();
        FreeAllVoices(work);
        while (work.ConceptSystemDef.Staves.Count() > 0)
            work.ConceptSystemDef.Staves.Extract(0);
        test::BuildLargeWork(work, 200, 500);
        InstallEditingHooks();
        Cursor = TCursorState();
        Cursor.Stiak = 100;
        Cursor.Taak = 250;
        Cursor.Elak = 0;
        window.invalid_noten(0);
        work.ParameterSet.SetKeyOverlay(true, 1);
        window.anzeige_aktualisieren();
        QCoreApplication::processEvents();
        TTonlinetastform& overlay = *window.Tonlinetastform;
        window.HeldModifiers = 0;
        int step = 0;
        const int before = overlay.RelabelCount;
        for (auto _ : state) {
            state.PauseTiming();
            // Right three times, then Left three times: the cursor stays
            // in the bar's neighbourhood and the context list follows it.
            window.CursorCommand(step++ % 6 < 3 ? "NextNoteExecute" : "PrevNoteExecute");
            window.RebuildLocalActionList();
            state.ResumeTiming();
            window.UpdateKeyboardOverlay(force);
        }
        state.counters["relabelled"] = static_cast<double>(overlay.RelabelCount - before);
        window.FormClose();
    }
    fs::remove_all(root);
}

void BM_RelabelWithForce(benchmark::State& state)
{
    RelabelAfterCursorKeys(state, true);
}
BENCHMARK(BM_RelabelWithForce)->Unit(benchmark::kMicrosecond);

void BM_RelabelWithoutForce(benchmark::State& state)
{
    RelabelAfterCursorKeys(state, false);
}
BENCHMARK(BM_RelabelWithoutForce)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
