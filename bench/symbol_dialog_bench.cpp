// The symbol dialog over many selected staccatos (one voice, eight a bar):
// filling every page, the MIDI groups included, and confirming a colour
// change. The queries and the grouping are linear in the selection.
#include "Bar.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SymbolCatalogue.h"
#include "SymbolForm.h"
#include "Voice.h"
#include "Work.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace mvd;

TVoice* BuildVoice(int staccatos)
{
    TWork& work = CurrentWork();
    work.VoiceList.Clear();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int i = 0; i < staccatos; ++i) {
        if (i % 8 == 0) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->BarIndex = voice->Bars.Count() - 1;
        }
        TBar* bar = voice->Bars[voice->Bars.Count() - 1];
        TElementPtr e = NewElement();
        SetElementKind(e.get(), KindStaccato);
        SetElementPosition(e.get(), 1 + 16 * (i % 8));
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
    TVoice* voice = BuildVoice(static_cast<int>(state.range(0)));
    TActiveBuffer selection;
    Select(selection, voice);
    for (auto _ : state) {
        auto form = Form(selection, voice);
        form->FormShow();
        benchmark::DoNotOptimize(form.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ConfirmColourChange(benchmark::State& state)
{
    TVoice* voice = BuildVoice(static_cast<int>(state.range(0)));
    TActiveBuffer selection;
    Select(selection, voice);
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
