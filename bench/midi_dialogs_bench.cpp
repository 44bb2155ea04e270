// The playback dialog on 200 voices x 500 bars: shown (every bar's clef
// looked at once to decide which voices it offers, a row per voice) and a
// panorama spread over every voice.
#include "../testsupport/ViewWorks.h"

#include "WiedergabeForm.h"
#include "Work.h"

#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

// 200 voices x 500 bars, built on first use.
void UseLargeWork()
{
    static const bool built = [] {
        CurrentWork().VoiceList.Clear();
        test::BuildLargeWork(CurrentWork(), 200, 500);
        return true;
    }();
    benchmark::DoNotOptimize(built);
}

void BM_ShowPlaybackDialog(benchmark::State& state)
{
    UseLargeWork();
    for (auto _ : state) {
        TWiedergabeForm form;
        form.FormShow();
        benchmark::DoNotOptimize(&form);
    }
}

void BM_SpreadPanorama(benchmark::State& state)
{
    UseLargeWork();
    TWiedergabeForm form;
    form.FormShow();
    form.BAlleAusw->click();
    for (auto _ : state)
        form.BPanoramaClick();
}

} // namespace

BENCHMARK(BM_ShowPlaybackDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadPanorama)->Unit(benchmark::kMillisecond);
