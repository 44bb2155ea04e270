// The symbol dialog over many selected staccatos (one voice, eight a bar):
// filling every page, the MIDI groups included, and confirming a colour
// change. The queries and the grouping are linear in the selection.
#include "SelectionWork.h"
#include "SymbolCatalogue.h"
#include "SymbolForm.h"

#include <QComboBox>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

std::unique_ptr<TSymbolForm> Form(TActiveBuffer& selection, TVoice* voice)
{
    auto form = std::make_unique<TSymbolForm>();
    form->Selection = &selection;
    form->SymbolKind = KindStaccato;
    form->CursorVoice = voice;
    form->KindGlyphs = SymbolKindInfo(KindStaccato)->GlyphCodes;
    return form;
}

void BM_OpenSymbolDialog(benchmark::State& state)
{
    TVoice* voice = bench::BuildSelectionVoice(static_cast<int>(state.range(0)), KindStaccato);
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
    for (auto _ : state) {
        auto form = Form(selection, voice);
        form->FormShow();
        benchmark::DoNotOptimize(form.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ConfirmColourChange(benchmark::State& state)
{
    TVoice* voice = bench::BuildSelectionVoice(static_cast<int>(state.range(0)), KindStaccato);
    TActiveBuffer selection;
    bench::SelectWholeVoice(selection, voice);
    int colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = Form(selection, voice);
        form->FormShow();
        form->Cfarbbox->setCurrentIndex(++colour % 8);
        form->open();
        state.ResumeTiming();
        form->OKbtn->click();
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_OpenSymbolDialog)->Arg(50)->Arg(5000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfirmColourChange)->Arg(50)->Arg(5000)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace
