// The MIDI engine's paths whose cost grows with the data: inserting events
// in order and at random ticks (the cost of one insert must not grow with
// the track when appending), loading and saving a Standard MIDI File, and
// one timer step of the player with 40 track outputs.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_midi_bench && build-bench/bench/mvd_midi_bench
#include "MidiData.h"
#include "MidiDevices.h"
#include "NullMidiDevice.h"
#include "MidiPlayer.h"
#include "TrackOutputs.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace mvd;

void FillTrack(TMidiTrackStream& track, int events, int32_t spacing)
{
    for (int i = 0; i < events / 2; ++i) {
        const uint8_t key = uint8_t(40 + i % 40);
        track.InsertEvent(i * spacing, { 0x90, key, 90, nullptr }, 0);
        track.InsertEvent(i * spacing + spacing / 2, { 0x80, key, 0, nullptr }, 0);
    }
}

void BM_InsertInOrder(benchmark::State& state)
{
    const int events = int(state.range(0));
    for (auto _ : state) {
        TMidiTrackStream track(events + 8);
        track.Init();
        FillTrack(track, events, 10);
        benchmark::DoNotOptimize(track.Count());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_InsertInOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsertAtRandomTicks(benchmark::State& state)
{
    const int events = int(state.range(0));
    for (auto _ : state) {
        std::mt19937 rng(1);
        TMidiTrackStream track(events + 8);
        track.Init();
        for (int i = 0; i < events; ++i) {
            const uint8_t kind = (i % 2) ? 0x80 : 0x90;
            track.InsertEvent(int32_t(rng() % 1000000), { kind, uint8_t(40 + rng() % 40), 90, nullptr }, 0);
        }
        benchmark::DoNotOptimize(track.Count());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_InsertAtRandomTicks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> BuiltFile(int tracks, int eventsPerTrack)
{
    TMidiData data;
    data.SetPPQN(1000);
    for (int t = 1; t <= tracks; ++t) {
        data.AddTrack(t);
        FillTrack(*data.GetTrack(t), eventsPerTrack, 50);
    }
    return data.SaveToBytes();
}

void BM_SmfLoad(benchmark::State& state)
{
    const auto bytes = BuiltFile(10, int(state.range(0)));
    for (auto _ : state) {
        TMidiData data;
        data.LoadFromBytes(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(data.GetTrackCount());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_SmfLoad)->Arg(10000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_SmfSave(benchmark::State& state)
{
    const auto bytes = BuiltFile(10, int(state.range(0)));
    TMidiData data;
    data.LoadFromBytes(bytes.data(), bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(data.SaveToBytes().size());
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_SmfSave)->Arg(10000)->Arg(90000)->Unit(benchmark::kMillisecond);

// One 4 ms step of the player over 40 tracks with a note every 50 ticks.
void BM_TimerStepFortyTracks(benchmark::State& state)
{
    TMidiDeviceTable table;
    table.Outputs.push_back({ "Null", [] { return std::make_unique<TNullDevice>(); } });
    MidiDevices() = table;
    TMidiData data;
    data.SetPPQN(1000);
    for (int t = 1; t <= 40; ++t) {
        data.AddTrack(t);
        FillTrack(*data.GetTrack(t), 20000, 50);
    }
    TTrackOutputs outputs;
    outputs.SetMidiData(&data);
    outputs.SetActive(true);
    TManualMidiClock clock;
    TMidiPlayer player;
    player.SetClock(&clock, true);
    player.SetTrackOutputs(&outputs);
    player.SetPlay(true);
    for (auto _ : state) {
        clock.Advance(4);
        player.TimerProcedure();
        if (!player.Play()) {
            state.PauseTiming();
            player.SetPosition(0);
            player.SetPlay(true);
            state.ResumeTiming();
        }
    }
    player.Stop();
    outputs.SetActive(false);
    MidiDevices() = TMidiDeviceTable();
}
BENCHMARK(BM_TimerStepFortyTracks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
