// The layout-sheet editor on a sheet of 200 staves over 200 voices x 500
// bars: showing it reads each voice's layers once; a selection change in
// the grid afterwards reads no voice again.
#include "../testsupport/ViewWorks.h"
#include "LayoutbogenForm.h"
#include "Work.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

// Builds the 200 x 500 work in the current work only on the first call. Each call then refills the
// given sheet with one default staff entry per voice, so both benchmarks get a 200-staff sheet
// over the same voices.
TWork& LargeWork(TSystemDef& sheet)
{
    // The flag is static, so the work is built once per process and shared by both benchmarks.
    static bool built = false;
    TWork& work = CurrentWork();
    if (!built) {
        work.VoiceList.Clear();
        test::BuildLargeWork(work, 200, 500);
        built = true;
    }
    InitSystemDefDefaults(&sheet);
    // Cleared after the defaults, so the sheet holds only the per-voice entries added below.
    sheet.Staves.Clear();
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        auto e = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*e, v);
        sheet.Staves.Add(std::move(e));
    }
    return work;
}

void BM_ShowLayoutSheetEditor(benchmark::State& state)
{
    TSystemDef sheet;
    TWork& work = LargeWork(sheet);
    for (auto _ : state) {
        // Constructing and showing the form inside the loop puts the reading of every voice's
        // layers into each timing.
        TLayoutbogenForm form(work);
        form.SheetCopy = &sheet;
        form.StaffRows = &sheet.Staves;
        form.FormShow();
        benchmark::DoNotOptimize(&form);
    }
}

void BM_LayoutSheetSelectionChange(benchmark::State& state)
{
    TSystemDef sheet;
    TWork& work = LargeWork(sheet);
    // Shown once before the loop, so only the selection changes are timed.
    TLayoutbogenForm form(work);
    form.SheetCopy = &sheet;
    form.StaffRows = &sheet.Staves;
    form.FormShow();
    int row = 0;
    for (auto _ : state) {
        // Rows cycle 1, 2, …, 199, 0, so every index stays within the 200 staff rows.
        form.stimmengrid->setCurrentCell(++row % 200, 0);
        benchmark::DoNotOptimize(&form);
    }
}

BENCHMARK(BM_ShowLayoutSheetEditor)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutSheetSelectionChange)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
