// Standard MIDI File import: the examination and the import of every track
// of a 20-track file (items are notes; 1000 to 50 000 notes), a bar of up
// to 32 000 notes imported and formatted, and the analysis rows of a file of
// up to a million events (items are events).
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"
#include "SmfWriter.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <utility>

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

// Tracks 1 to tracks - 1 into voices of a new work, their bars formatted
// with the format set (-1: none) as the import command does; the elements
// of the voices' first bars.
int ImportTracks(const TExaminedFile& file, int tracks, int formatSet)
{
    int elements = 0;
    TWork work;
    work.ParameterSet = DefaultParameterSet();
    TActiveWorkScope scope(work);
    for (int t = 1; t < tracks; ++t) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        ResetVoice(voice);
        benchmark::DoNotOptimize(ImportMidiTrackBytes(
            t - 1, file.Bytes.data(), file.Bytes.size(), t, -1, 0, file.Keys, file.Metres, file.Info));
        if (formatSet >= 0)
            for (const auto& bar : voice->Bars)
                EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(formatSet));
        elements += voice->Bars.Empty() ? 0 : voice->Bars[0]->Elements.Count();
    }
    return elements;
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
