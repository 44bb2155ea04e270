// The transcription dialogs scan the source range on every keystroke in the
// range edit (the Steirische pattern boxes, the Club model's warning):
// both scans over a 1000-bar voice with eight notes and a chord symbol in
// every bar, three metres mixed. And one redraw of the transposition
// preview: both staves, clefs, keys and notes through the drawing context.
#include "Bar.h"
#include "ScoreElement.h"
#include "TransformDialogRules.h"
#include "TranspositionForm.h"
#include "Voice.h"
#include "Work.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

TVoice* LongVoice()
{
    static TVoice* voice = nullptr;
    if (voice)
        return voice;
    CurrentWork().VoiceList.Clear();
    voice = CurrentWork().VoiceList.Add(CreateVoice());
    for (int b = 0; b < 1000; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Numerator = b % 3 == 0 ? 3 : 4;
        bar->Header.Denominator = 4;
        for (int i = 0; i < 8; ++i) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), 20 + i % 5);
            SetElementPosition(e.get(), 1 + 16 * i);
            bar->Elements.Add(std::move(e));
        }
        TElementPtr chord = NewElement();
        SetElementKind(chord.get(), KindChordSymbol);
        SetElementPosition(chord.get(), 1);
        bar->Elements.Add(std::move(chord));
    }
    return voice;
}

void BM_RangeScan(benchmark::State& state)
{
    const TVoice* voice = LongVoice();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetresInRange(voice, 1, 1000));
        benchmark::DoNotOptimize(FirstBarWithoutChordSymbol(voice, 1, 1000));
    }
}
BENCHMARK(BM_RangeScan)->Unit(benchmark::kMicrosecond);

void BM_PreviewRedraw(benchmark::State& state)
{
    TTransposePreview preview;
    preview.resize(160, 110);
    TTransposePreviewState s;
    s.HasNote = true;
    s.SourceKeyByte = 5;
    s.SourceStep = 27;
    s.SourceAccidental = 4;
    s.TargetClef = 1;
    s.TargetKeyByte = 12;
    s.TargetStep = 8;
    s.TargetAccidental = 2;
    preview.SetState(s);
    QImage image(160, 110, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        preview.render(&image);
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
