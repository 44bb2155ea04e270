// Cost per note of transposing a voice in place, of sounding bars of a
// transposing instrument at concert pitch (playback does it for every bar at
// play start) and of a Steirische transcription: one voice of 500 bars of
// eight eighths. Counters report the time per note.
#include "AccordionInstrument.h"
#include "Bar.h"
#include "ScoreElement.h"
#include "Transcription.h"
#include "Transposition.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Bars = 500;
constexpr int NotesPerBar = 8;

void FillVoice()
{
    CurrentWork().VoiceList.Clear();
    TVoice* voice = CurrentWork().VoiceList.Add(CreateVoice());
    for (int b = 0; b < Bars; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Key = 8;
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        for (int i = 0; i < NotesPerBar; ++i) {
            TElementPtr e = NewElement();
            // d' to a': notes every Steirische row plays.
            SetElementKind(e.get(), 5 + 15 + (b + i) % 5);
            SetElementPosition(e.get(), 1 + 16 * i);
            SetNoteValue(e.get(), 5);
            bar->Elements.Add(std::move(e));
        }
    }
}

TTransformJob InPlaceJob()
{
    TTransformJob job;
    job.TargetVoice = 0;
    job.TargetMode = 1;
    job.RangeMode = 1;
    job.ContentMask = 255;
    job.ChangeKeySignature = 1;
    job.Direction = 1;
    job.Clef = -1;
    job.IntervalSize = 2;
    job.IntervalQuality = 1;
    return job;
}

void PerNote(benchmark::State& state)
{
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(state.iterations()) * Bars * NotesPerBar,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TransposeVoiceRangeInPlace(benchmark::State& state)
{
    FillVoice();
    bool down = false;
    for (auto _ : state) {
        TTransformJob job = InPlaceJob();
        // Up and down in turn, so that the keys stay in range.
        job.Direction = down ? 2 : 1;
        down = !down;
        if (!TransposeVoiceRange(job)) {
            state.SkipWithError("refused");
            break;
        }
    }
    PerNote(state);
}
BENCHMARK(BM_TransposeVoiceRangeInPlace)->Unit(benchmark::kMillisecond);

void BM_TransposeBarEveryBar(benchmark::State& state)
{
    FillVoice();
    TVoice* voice = CurrentWork().VoiceList.Get(0);
    std::unique_ptr<TBar> copy = CreateBar();
    for (auto _ : state) {
        for (int b = 0; b < Bars; ++b) {
            AssignBarContent(copy.get(), voice->Bars[b]);
            copy->Header.TranspositionKey = -2;
            copy->Header.TranspositionFlags = 8;
            TransposeBar(copy.get(), 0, 8, 0, 224);
        }
    }
    PerNote(state);
}
BENCHMARK(BM_TransposeBarEveryBar)->Unit(benchmark::kMillisecond);

void BM_SteirischeTranscription(benchmark::State& state)
{
    LoadInstrumentFile(TAccordionModel::Steirische, MVD_INSTRUMENT_DIR "/steirische.ins");
    const TAccordionInstrument* instrument = SteirInstrumentList().empty() ? nullptr : &SteirInstrumentList()[0];
    FillVoice();
    InsertNewVoice(1);
    for (auto _ : state) {
        TTransformJob job;
        job.SourceVoice = 0;
        job.TargetVoice = 1;
        job.RangeMode = 1;
        job.TargetStartBar = 1;
        job.TablatureType = 7;
        job.Accompaniment = { 1, 1, 1, 1, 1 };
        TTransJournal journal;
        if (!TranscribeVoiceRange(job, instrument, nullptr, journal, -1, -1, nullptr)) {
            state.SkipWithError("refused");
            break;
        }
    }
    PerNote(state);
}
BENCHMARK(BM_SteirischeTranscription)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
