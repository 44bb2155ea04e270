// One recognition step of a real-time recording with a take of N notes
// already recorded: the step looks only at the notes near the expected beat,
// so its time must not grow with N.
#include "MidiPlayer.h"
#include "RealtimeRecording.h"

#include <benchmark/benchmark.h>

using namespace mvd;

namespace {

void RecognitionStep(benchmark::State& state)
{
    const int recorded = int(state.range(0));
    TManualMidiClock clock;
    TRealtimeRecording rec;
    rec.SetClock(&clock, true);
    size_t written = 0;
    rec.WriteBeat = [&](const TBeatTake& beat) { written += beat.Notes.size(); };
    rec.Settings.Tempo = 120;
    rec.Settings.DetectTempo = false;
    rec.StartMidiRecording(true);
    rec.StartMidiTimer();
    // Eight notes a beat (sixteenth-note triplets at 120), the first loud.
    const auto playBeat = [&] {
        for (int j = 0; j < 8; ++j) {
            rec.RecordInput(0x90, uint8_t(60 + j), uint8_t(j == 0 ? 110 : 70));
            clock.Advance(31);
            rec.RecordInput(0x80, uint8_t(60 + j), 0);
            clock.Advance(31);
        }
        clock.Advance(4);
    };
    for (int i = 0; i < recorded / 8; ++i) {
        playBeat();
        rec.RecognizeBeat();
    }
    for (auto _ : state) {
        state.PauseTiming();
        playBeat();
        state.ResumeTiming();
        rec.RecognizeBeat();
    }
    benchmark::DoNotOptimize(written);
    state.counters["notes"] = double(rec.Notes().size());
}
BENCHMARK(RecognitionStep)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
