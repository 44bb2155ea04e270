// The note dialog over many selected notes (one voice, eight a bar):
// filling every page and confirming a colour change; the chord-symbol
// dialog over many chord symbols; the diagram editor listing the variants
// of a chord among many records. The queries and the comparison are linear
// in the selection; listing k variants reads the diagram list k times.
#include "AkkordsymbolForm.h"
#include "ChordDiagrams.h"
#include "ElementDialogRules.h"
#include "GitarrengriffForm.h"
#include "NotenparamForm.h"
#include "SelectionWork.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

void BM_OpenNoteDialog(benchmark::State& state)
{
    TVoice* voice = bench::BuildSelectionVoice(static_cast<int>(state.range(0)), 30);
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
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
    TVoice* voice = bench::BuildSelectionVoice(static_cast<int>(state.range(0)), 30);
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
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
    TVoice* voice = bench::BuildSelectionVoice(static_cast<int>(state.range(0)), KindChordSymbol);
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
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
