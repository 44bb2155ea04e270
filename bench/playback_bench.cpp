// The playback build from the score: the whole build of a large real-sized
// work (20 voices x 200 bars) per 1000 notes, with and without playback
// directives, and the time until the player starts after the first bar of a
// very large work (200 voices x 500 bars; target below 20 ms), and on the
// same work the time until the first note-on reaches the device while the
// rest is still being built, with the player on its own thread (target
// below 200 ms), also with the rest built in slices as the window does.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_playback_bench && build-bench/bench/mvd_playback_bench
#include "Bar.h"
#include "MidiDevices.h"
#include "NullMidiDevice.h"
#include "MidiSystem.h"
#include "PlaybackBuild.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

using namespace mvd;

// Eight eighths a bar in every voice, a chord of three on each bar's first
// beat; with directives every bar has a playing style, a volume ramp and an
// arpeggio.
int MakeWork(int voices, int bars, bool directives)
{
    TWork& work = CurrentWork();
    work.VoiceList.Clear();
    work.Header = TWorkHeader();
    int notes = 0;
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        voice->Header.PlaybackState = 1;
        voice->Header.Volume = 90;
        voice->Header.MidiProgram = uint8_t(v % 128);
        for (int b = 0; b < bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.Key = 8;
            bar->Header.NominalLength = uint16_t(NominalBarLength(4, 4));
            if (b == 0) {
                bar->Header.SectionFlags = 1;
                bar->Header.Tempo = 120;
            }
            for (int i = 0; i < 8 + 2; ++i) {
                TElementPtr e = NewElement();
                SetElementKind(e.get(), 14 + (i + b + v) % 14);
                SetElementPosition(e.get(), i < 3 ? 1 : 1 + 16 * (i - 2));
                SetNoteValue(e.get(), 5);
                if (directives && i == 0) {
                    for (uint8_t kind : { 6, 4, 7 }) {
                        TPlaybackDirective d;
                        d.ElementId = e->Id;
                        d.Kind = kind;
                        d.Params = kind == 6 ? std::array<uint8_t, 5> { 0, 0, 10, 0, 90 }
                                   : kind == 4 ? std::array<uint8_t, 5> { 2, 0, 10, 0, 0 }
                                               : std::array<uint8_t, 5> { 1, 0, 20, 0, 0 };
                        bar->Directives.push_back(d);
                    }
                }
                bar->Elements.Add(std::move(e));
                ++notes;
            }
        }
    }
    return notes;
}

void BM_BuildPer1000Notes(benchmark::State& state)
{
    const int notes = MakeWork(20, 200, state.range(0) != 0);
    TMidiSystem system;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildPlaybackMidiData(system, MidiExportRequest()));
    // Seconds per thousand notes.
    state.counters["per_1000_notes"] = benchmark::Counter(
        double(state.iterations()) * notes / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * notes);
    CurrentWork().VoiceList.Clear();
}
BENCHMARK(BM_BuildPer1000Notes)->ArgName("directives")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TimeToFirstNote(benchmark::State& state)
{
    MakeWork(200, 500, false);
    TMidiDeviceTable table;
    table.Outputs.push_back({ "Null", [] { return std::unique_ptr<TMidiOutDevice>(new TNullDevice); } });
    MidiDevices() = std::move(table);
    TMidiSystem system;
    TManualMidiClock clock;
    system.MidiPlayer1.SetClock(&clock, true);
    using Clock = std::chrono::steady_clock;
    Clock::time_point started;
    system.MidiPlayer1.OnPlay = [&] { started = Clock::now(); };
    TPlaybackRequest request;
    request.Play = true;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        BuildPlaybackMidiData(system, request);
        state.SetIterationTime(std::chrono::duration<double>(started - begin).count());
        system.MidiPlayer1.Stop();
    }
    MidiDevices() = TMidiDeviceTable();
    CurrentWork().VoiceList.Clear();
}
BENCHMARK(BM_TimeToFirstNote)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// The player on its timer thread while build builds the rest: the first
// note must not wait for the whole work. Also reports the whole build.
template <typename Build>
void MeasureFirstNote(benchmark::State& state, Build build)
{
    MakeWork(200, 500, false);
    TMidiDeviceTable table;
    table.Outputs.push_back({ "Erste Note", [] { return std::unique_ptr<TMidiOutDevice>(new TFirstNoteDevice); } });
    MidiDevices() = std::move(table);
    TMidiSystem system;
    TPlaybackRequest request;
    request.Play = true;
    double built = 0;
    for (auto _ : state) {
        FirstNoteOn = 0;
        const Clock::time_point begin = Clock::now();
        build(system, request);
        built += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        while (FirstNoteOn == 0)
            std::this_thread::yield();
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::duration(FirstNoteOn.load()) - begin.time_since_epoch()).count());
        system.MidiPlayer1.Stop();
    }
    state.counters["whole_build_ms"] = built / double(state.iterations());
    MidiDevices() = TMidiDeviceTable();
    CurrentWork().VoiceList.Clear();
}

void BM_FirstNoteSent(benchmark::State& state)
{
    MeasureFirstNote(state, [](TMidiSystem& system, const TPlaybackRequest& request) {
        BuildPlaybackMidiData(system, request);
    });
}
BENCHMARK(BM_FirstNoteSent)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same build in slices of 20 ms, as the window runs it between its
// events: the longest slice is what the window waits at most while
// playback starts (target below 50 ms).
// The thread's own processor time in milliseconds: on a loaded machine a
// slice's wall time also holds the time others ran.
double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_FirstNoteSentInSlices(benchmark::State& state)
{
    double longest = 0;
    double longestCpu = 0;
    MeasureFirstNote(state, [&](TMidiSystem& system, const TPlaybackRequest& request) {
        TPlaybackBuild build(system, request);
        for (bool done = false; !done;) {
            const Clock::time_point slice = Clock::now();
            const double cpu = ThreadCpuMs();
            done = build.Continue(std::chrono::milliseconds(20));
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - slice).count());
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpu);
        }
    });
    state.counters["longest_slice_ms"] = longest;
    state.counters["longest_slice_cpu_ms"] = longestCpu;
}
BENCHMARK(BM_FirstNoteSentInSlices)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
