// The bar-parameter command on the template voice of a work of 200 voices x
// 500 bars whose other voices all follow it, with one layout: the
// whole-work undo entry and the bar carried into every follower. Bar
// numbering over the whole voice, and its followers, for scale.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_dialog_commands_bench && build-bench/bench/mvd_dialog_commands_bench
#include "../testsupport/PageLayouts.h"
#include "../testsupport/ViewWorks.h"

#include "Bar.h"
#include "BufferList.h"
#include "DialogCommandEdits.h"
#include "EntryUndo.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;

void BuildWork()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    TWork& work = CurrentWork();
    test::BuildLargeWork(work, Voices, Bars);
    for (int v = 1; v < Voices; ++v)
        work.VoiceList[v]->Header.TemplateVoice = 0;
    test::AddOneLineLayout(work, 8, 20);
    ProgramSettings.UndoMax = 10;
}

void BM_BarParametersOnTemplateVoice(benchmark::State& state)
{
    BuildWork();
    int round = 0;
    for (auto _ : state) {
        TBarHeader header = GetBar(0, 250)->Header;
        header.Numerator = (++round % 2) ? 3 : 4;
        header.EndBarline = static_cast<uint8_t>(round % 4);
        ApplyBarParameters(0, 250, header, GetBar(0, 250)->TextLines);
        benchmark::DoNotOptimize(GetBar(Voices - 1, 251)->Header.Numerator);
    }
}
BENCHMARK(BM_BarParametersOnTemplateVoice)->Unit(benchmark::kMillisecond);

// The whole-work entry alone, which both commands above record first.
void BM_WholeWorkEntryAlone(benchmark::State& state)
{
    BuildWork();
    for (auto _ : state)
        RecordWholeWorkUndo("", 0);
}
BENCHMARK(BM_WholeWorkEntryAlone)->Unit(benchmark::kMillisecond);

void BM_BarNumberingWholeVoice(benchmark::State& state)
{
    BuildWork();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenumberBarRange(0, 0, Bars - 1, 1, "1"));
}
BENCHMARK(BM_BarNumberingWholeVoice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
