// Standard MIDI File import: the examination and the import of every track
// of a 20-track file (items are notes; 1000 to 50 000 notes), a bar of up
// to 32 000 notes imported and formatted, files whose one delta time of
// 217,776,127 ticks dwarfs their notes imported with each smallest value
// (time, bars, elements and the process's peak memory; run one case alone
// with --benchmark_filter for its own peak), 16 KB of keys held on 16
// channels over 2159 bars, and the analysis rows of a file of up to a
// million events (items are events).
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"
#include "SmfWriter.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <utility>
#include <vector>

namespace {

using namespace mvd;
using namespace mvd::test;

constexpr int Tracks = 20;

// Sixteenths and eighths of a melody with a chord now and then, spread over
// 19 tracks after a conductor track with metre and key.
TSmfBytes GeneratedFile(int notes)
{
    std::vector<TSmfTrack> tracks(Tracks);
    tracks[0].Metre(0, 4, 2).Key(0, 1).End();
    const int perTrack = notes / (Tracks - 1);
    for (int t = 1; t < Tracks; ++t) {
        TSmfTrack& track = tracks[static_cast<size_t>(t)];
        track.Meta(0, 3, "Stimme " + std::to_string(t));
        for (int n = 0; n < perTrack; ++n) {
            const int key = 48 + (n * 7 + t) % 30;
            const uint32_t length = n % 3 == 0 ? 240 : 120;
            track.Note(n % 5 == 0 ? 0 : 10, t % 16, key, length - 10);
        }
        track.End();
    }
    return SmfFile(1, 480, tracks);
}

void BM_ExamineMidiFile(benchmark::State& state)
{
    const TSmfBytes bytes = GeneratedFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Tmidifileinfostruk info;
        std::vector<TMidiMetreRecord> metres;
        std::vector<TMidiKeyRecord> keys;
        benchmark::DoNotOptimize(ReadMidiInfoBytes(bytes.data(), bytes.size(), info, metres, keys));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExamineMidiFile)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A file examined as the import dialogs see it.
struct TExaminedFile {
    explicit TExaminedFile(TSmfBytes file)
        : Bytes(std::move(file))
    {
        ReadMidiInfoBytes(Bytes.data(), Bytes.size(), Info, Metres, Keys);
    }
    TSmfBytes Bytes;
    Tmidifileinfostruk Info;
    std::vector<TMidiMetreRecord> Metres;
    std::vector<TMidiKeyRecord> Keys;
};

// Bars and elements the imported voices hold, and the elements of their
// first bars.
struct TImported {
    int64_t Bars = 0;
    int64_t Elements = 0;
    int FirstBarElements = 0;
};

// The parts (track, channel) into voices of a new work, their bars
// formatted with the format set (-1: none) as the import command does.
TImported ImportParts(const TExaminedFile& file, const std::vector<std::pair<int, int>>& parts, int formatSet)
{
    TWork work;
    work.ParameterSet = DefaultParameterSet();
    TActiveWorkScope scope(work);
    TImported imported;
    for (const auto& [track, channel] : parts) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        ResetVoice(voice);
        benchmark::DoNotOptimize(ImportMidiTrackBytes(work.VoiceList.Count() - 1, file.Bytes.data(),
            file.Bytes.size(), track, channel, 0, file.Keys, file.Metres, file.Info));
        if (formatSet >= 0)
            for (const auto& bar : voice->Bars)
                EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(formatSet));
        imported.FirstBarElements += voice->Bars.Empty() ? 0 : voice->Bars[0]->Elements.Count();
        for (const auto& bar : voice->Bars) {
            ++imported.Bars;
            imported.Elements += bar->Elements.Count();
        }
    }
    return imported;
}

// Tracks 1 to tracks - 1; the elements of the voices' first bars.
int ImportTracks(const TExaminedFile& file, int tracks, int formatSet)
{
    std::vector<std::pair<int, int>> parts;
    for (int t = 1; t < tracks; ++t)
        parts.emplace_back(t, -1);
    return ImportParts(file, parts, formatSet).FirstBarElements;
}

void BM_ImportEveryTrack(benchmark::State& state)
{
    InstallEditingHooks();
    const TExaminedFile file(GeneratedFile(static_cast<int>(state.range(0))));
    for (auto _ : state)
        ImportTracks(file, Tracks, -1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportEveryTrack)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Every note in one bar (notes one tick apart at 32767 ticks to the
// quarter), imported and formatted with "Eingabe" (items are notes).
void BM_ImportOneBar(benchmark::State& state)
{
    InstallEditingHooks();
    TSmfTrack conductor;
    conductor.Metre(0, 4, 2).End();
    TSmfTrack track;
    for (int64_t n = 0; n < state.range(0); ++n)
        track.Note(1, 0, 36 + static_cast<int>(n % 48), 1);
    track.End();
    const TExaminedFile file(SmfFile(1, 32767, { conductor, track }));
    int elements = 0;
    for (auto _ : state)
        elements = ImportTracks(file, 2, 2);
    // The notes of the file make chords and tied pieces: the bar's elements
    // tell what the formatting had to do.
    state.counters["elements"] = elements;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportOneBar)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

// HugeDeltaFile with 4000 notes on each side of the delta and a chord of
// 300 keys struck before it and held over it, on one channel (argument 1)
// or two (2), every channel imported with the smallest value of the second
// argument (0 quarter .. 5 hundred-twenty-eighth), as the import command
// reads them (items are notes; bars and elements of all voices).
void BM_ImportHugeDeltaTime(benchmark::State& state)
{
    InstallEditingHooks();
    const int channels = static_cast<int>(state.range(0));
    TExaminedFile file(HugeDeltaFile(480, 4000, 300, true, channels));
    file.Info.SmallestValue = static_cast<int>(state.range(1));
    file.Info.Key = 0;
    std::vector<std::pair<int, int>> parts;
    for (int channel = 0; channel < channels; ++channel)
        parts.emplace_back(0, channel);
    TImported imported;
    for (auto _ : state)
        imported = ImportParts(file, parts, -1);
    state.SetItemsProcessed(state.iterations() * (2 * 4000 + 300));
    state.counters["bars"] = static_cast<double>(imported.Bars);
    state.counters["elements"] = static_cast<double>(imported.Elements);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ImportHugeDeltaTime)
    ->ArgNames({ "channels", "smallest" })
    ->ArgsProduct({ { 1, 2 }, { 0, 1, 2, 3, 4, 5 } })
    ->Unit(benchmark::kMillisecond);

// HeldKeysFile: 128 keys held on each of 16 channels over 2159 bars (a
// file of 16 KB), every channel chosen and imported as the import command
// reads them, formatted with "Set 1" (bars, elements of all voices, and the
// process's peak memory; items are voices).
void BM_ImportHeldKeys(benchmark::State& state)
{
    InstallEditingHooks();
    TExaminedFile file(HeldKeysFile(480, 16, 128, 2159));
    file.Info.Key = 0;
    std::vector<std::pair<int, int>> parts;
    for (int channel = 0; channel < 16; ++channel) {
        file.Info.Selected[static_cast<size_t>(channel)] = 1;
        parts.emplace_back(0, channel);
    }
    TImported imported;
    for (auto _ : state)
        imported = ImportParts(file, parts, 0);
    state.SetItemsProcessed(state.iterations() * 16);
    state.counters["bars"] = static_cast<double>(imported.Bars);
    state.counters["elements"] = static_cast<double>(imported.Elements);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ImportHeldKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalyseMidiFile(benchmark::State& state)
{
    TSmfTrack track;
    for (int64_t n = 0; n + 1 < state.range(0); n += 2)
        track.Note(0, 0, 60 + n % 12, 10);
    track.End();
    const TSmfBytes bytes = SmfFile(0, 480, { track });
    for (auto _ : state) {
        const TMidiAnalysis a = AnalyseMidiBytes(bytes.data(), bytes.size(), "bench.mid");
        benchmark::DoNotOptimize(a.Events);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnalyseMidiFile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
