// The work, voice and fonts dialogs on 200 voices x 500 bars: the work
// dialog shown (counts and checksum over every element), the voice
// statistics of one 500-bar voice, the fonts dialog's occurrences of a font
// the lyrics use. Each is one pass over what it counts.
#include "../testsupport/ViewWorks.h"

#include "SchriftenForm.h"
#include "StimmenparamForm.h"
#include "WerkparamForm.h"
#include "Work.h"


#include <benchmark/benchmark.h>


namespace {

using namespace mvd;

TWork& LargeWork()
{
    static bool built = false;
    TWork& work = CurrentWork();
    if (!built) {
        work.VoiceList.Clear();
        test::BuildLargeWork(work, 200, 500);
        // The lyrics are set in the font with id 8.
        for (int v = 0; v < work.VoiceList.Count(); ++v)
            for (int b = 0; b < work.VoiceList[v]->Bars.Count(); ++b)
                for (const auto& e : work.VoiceList[v]->Bars[b]->Elements)
                    if (GetElementKind(e.get()) == KindWord)
                        SetElementByte(e.get(), 8, 8);
        built = true;
    }
    return work;
}

void BM_ShowWorkDialog(benchmark::State& state)
{
    TWork& work = LargeWork();
    for (auto _ : state) {
        TWorkHeader copy = work.Header;
        Twerkparamform form(copy, work);
        form.FormShow();
        benchmark::DoNotOptimize(&form);
    }
}

void BM_VoiceStatistics(benchmark::State& state)
{
    TWork& work = LargeWork();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeVoiceStatistics(work.VoiceList[10], 10));
}

void BM_FontOccurrences(benchmark::State& state)
{
    TWork& work = LargeWork();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFontUses(work, 8, -1));
}

BENCHMARK(BM_ShowWorkDialog)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceStatistics)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontOccurrences)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
