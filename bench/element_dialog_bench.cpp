// The note dialog over many selected notes (one voice, eight a bar):
// filling every page and confirming a colour change; the chord-symbol
// dialog over many chord symbols; the diagram editor listing the variants
// of a chord among many records. The queries and the comparison are linear
// in the selection; listing k variants reads the diagram list k times.
#include "AkkordsymbolForm.h"
#include "Bar.h"
#include "ChordDiagrams.h"
#include "ElementDialogRules.h"
#include "GitarrengriffForm.h"
#include "NotenparamForm.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace mvd;

TVoice* BuildVoice(int elements, int kind)
{
    TWork& work = CurrentWork();
    work.VoiceList.Clear();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int i = 0; i < elements; ++i) {
        if (i % 8 == 0) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->BarIndex = voice->Bars.Count() - 1;
        }
        TBar* bar = voice->Bars[voice->Bars.Count() - 1];
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetElementPosition(e.get(), 1 + 16 * (i % 8));
        if (kind != KindChordSymbol)
            SetNoteValue(e.get(), 5);
        bar->Elements.Add(std::move(e));
    }
    return voice;
}

void Select(TActiveBuffer& selection, TVoice* voice)
{
    selection.Entries.clear();
    for (const auto& bar : voice->Bars)
        for (const auto& e : bar->Elements)
            selection.Entries.push_back({ bar.get(), 0, e.get(), -1 });
}

void BM_OpenNoteDialog(benchmark::State& state)
{
    TVoice* voice = BuildVoice(static_cast<int>(state.range(0)), 30);
    TActiveBuffer selection;
    Select(selection, voice);
    for (auto _ : state) {
        TNotenparamForm form;
        form.Selection = &selection;
        form.CursorVoice = voice;
        form.FormShow();
        benchmark::DoNotOptimize(&form);
    }
    state.SetComplexityN(state.range(0));
}

void BM_ConfirmNoteColourChange(benchmark::State& state)
{
    TVoice* voice = BuildVoice(static_cast<int>(state.range(0)), 30);
    TActiveBuffer selection;
    Select(selection, voice);
    int colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TNotenparamForm>();
        form->Selection = &selection;
        form->CursorVoice = voice;
        form->FormShow();
        form->Cfarbbox->setCurrentIndex(++colour % 8);
        form->open();
        state.ResumeTiming();
        form->OKbtn->click();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ConfirmChordSymbols(benchmark::State& state)
{
    TVoice* voice = BuildVoice(static_cast<int>(state.range(0)), KindChordSymbol);
    TActiveBuffer selection;
    Select(selection, voice);
    for (auto _ : state) {
        auto form = std::make_unique<TAkkordsymbolForm>();
        form->Selection = &selection;
        form->CursorVoice = voice;
        form->FormShow();
        form->Kind[5]->setChecked(true);
        form->open();
        form->OKbtn->click();
    }
    state.SetComplexityN(state.range(0));
}

// The list holds range(0) records, one in 50 of them a variant of the
// chord shown.
void BM_OpenDiagramEditor(benchmark::State& state)
{
    TChordSymbolFields chord {};
    chord[1] = 6;
    TChordSymbolFields other = chord;
    other[1] = 2;
    GuitarChordDiagramList.clear();
    for (int i = 0; i < state.range(0); ++i)
        GuitarChordDiagramList.push_back(NewChordDiagram(i % 50 == 0 ? chord : other, GuitarInstrument, "V"));
    GuitarChordDiagramFile.clear();
    for (auto _ : state) {
        TGitarrengriffForm editor;
        editor.Chord = chord;
        editor.FormShow();
        benchmark::DoNotOptimize(editor.CGriffvariante->count());
    }
    GuitarChordDiagramList.clear();
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_OpenNoteDialog)->Arg(50)->Arg(5000)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfirmNoteColourChange)->Arg(50)->Arg(5000)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfirmChordSymbols)->Arg(50)->Arg(5000)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDiagramEditor)->Arg(500)->Arg(5000)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
