// Cost per note of transposing a voice in place, of sounding bars of a
// transposing instrument at concert pitch (playback does it for every bar at
// play start) and of the accordion transcriptions (Steirische, the Club
// model count time by count time, the Schwyzerörgeli with a chord symbol in
// every bar): one voice of 500 bars of eight eighths. Counters report the
// time per note. The commands around them: a count-time edit in the middle
// of the 500-bar tablature (its cost must not grow with the voice), the
// display variant over the whole tablature per note, and the name of a new
// voice among 200.
#include "AccordionInstrument.h"
#include "Bar.h"
#include "BufferList.h"
#include "Selection.h"
#include "Settings.h"
#include "TablatureEdits.h"
#include "TransformPrefills.h"
#include "ScoreElement.h"
#include "Transcription.h"
#include "Transposition.h"
#include "TextRoutines.h"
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

// Voice 0 as a whole into voice 1.
TTransformJob TranscriptionJob(int type, int carryOver)
{
    TTransformJob job;
    job.SourceVoice = 0;
    job.TargetVoice = 1;
    job.RangeMode = 1;
    job.TargetStartBar = 1;
    job.TablatureType = static_cast<uint8_t>(type);
    job.CarryOverMask = static_cast<uint8_t>(carryOver);
    return job;
}

void Transcribe(benchmark::State& state, TAccordionModel model, const char* file, int type)
{
    LoadInstrumentFile(model, std::string(MVD_INSTRUMENT_DIR "/") + file);
    const TInstrumentList& list = InstrumentList(model);
    const TAccordionInstrument* instrument = list.empty() ? nullptr : &list[0];
    FillVoice();
    // A chord symbol in every bar, which the Club model reads for each count
    // time and the Schwyzerörgeli writes as bass buttons.
    for (const auto& bar : CurrentWork().VoiceList.Get(0)->Bars) {
        TElementPtr chord = NewElement();
        SetElementKind(chord.get(), KindChordSymbol);
        SetElementPosition(chord.get(), 1);
        TChordSymbolFields f {};
        f[1] = 2; // C
        PackChordSymbol(chord.get(), f);
        bar->Elements.Insert(0, std::move(chord));
    }
    InsertNewVoice(1);
    for (auto _ : state) {
        TTransformJob job = TranscriptionJob(type, 16);
        job.Accompaniment = { 1, 1, 1, 1, 1 };
        TTransJournal journal;
        const bool steirische = model == TAccordionModel::Steirische;
        if (!TranscribeVoiceRange(job, steirische ? instrument : nullptr,
                model == TAccordionModel::Club ? instrument : nullptr, journal, -1, -1,
                model == TAccordionModel::Schwyz ? instrument : nullptr)) {
            state.SkipWithError("refused");
            break;
        }
    }
    PerNote(state);
}

void BM_SteirischeTranscription(benchmark::State& state)
{
    Transcribe(state, TAccordionModel::Steirische, "steirische.ins", 7);
}
BENCHMARK(BM_SteirischeTranscription)->Unit(benchmark::kMillisecond);

void BM_ClubTranscription(benchmark::State& state)
{
    Transcribe(state, TAccordionModel::Club, "clubmodell.ins", 8);
}
BENCHMARK(BM_ClubTranscription)->Unit(benchmark::kMillisecond);

void BM_SchwyzTranscription(benchmark::State& state)
{
    Transcribe(state, TAccordionModel::Schwyz, "schwyzeroergeli.ins", 18);
}
BENCHMARK(BM_SchwyzTranscription)->Unit(benchmark::kMillisecond);

// A Steirische tablature of the 500 bars as voice 1, transcribed from voice 0.
void FillTablature()
{
    LoadInstrumentFile(TAccordionModel::Steirische, std::string(MVD_INSTRUMENT_DIR "/steirische.ins"));
    Settings.DefaultTabInstr = 0;
    FillVoice();
    InsertNewVoice(1);
    TTransformJob job = TranscriptionJob(2, 255);
    TTransJournal journal;
    TranscribeVoiceRange(job, &SteirInstrumentList()[0], nullptr, journal, -1, -1, nullptr);
    CurrentWork().VoiceList.Get(1)->Header.TemplateVoice = 0;
}

void BM_CountTimeEditInLargeTablature(benchmark::State& state)
{
    FillTablature();
    int direction = 0;
    for (auto _ : state) {
        direction = 1 - direction;
        const TTablatureEditResult result = RunTablatureEdit(direction ? TTablatureEdit::CountPush : TTablatureEdit::CountPull,
            TAccordionModel::Steirische, { { 1, Bars / 2, 17, direction } });
        if (result.Jobs != 1) {
            state.SkipWithError("refused");
            break;
        }
        // The undo entry copies the voice, as the command does; keep the
        // list from growing.
        UndoList().Clear();
    }
}
BENCHMARK(BM_CountTimeEditInLargeTablature)->Unit(benchmark::kMillisecond);

void BM_DisplayVariantOverTablature(benchmark::State& state)
{
    FillTablature();
    int type = 2;
    for (auto _ : state) {
        type = type == 2 ? 24 : 2;
        TTransformJob job;
        job.SourceVoice = 1;
        job.FirstBar = 1;
        job.LastBar = Bars;
        job.TablatureType = static_cast<uint8_t>(type);
        job.FormatSetChoice = 4;
        ChangeTablatureDisplay(job);
    }
    PerNote(state);
}
BENCHMARK(BM_DisplayVariantOverTablature)->Unit(benchmark::kMillisecond);

void BM_TargetVoiceNameAmong200(benchmark::State& state)
{
    CurrentWork().VoiceList.Clear();
    for (int v = 0; v < 200; ++v) {
        TVoice* voice = CurrentWork().VoiceList.Add(CreateVoice());
        voice->Header.Name = v < 20 ? "Melodie trans" + NumberInBrackets(v) : "Stimme " + std::to_string(v);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TargetVoiceName("Melodie"));
}
BENCHMARK(BM_TargetVoiceNameAmong200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
