// Drawing one bar that a MIDI file filled with notes: the file's notes one
// tick apart at 32767 ticks to the quarter (as BM_ImportOneBar), imported
// into one voice and formatted with "Eingabe" as the import command does,
// then the concept line laid out and the window painted at the bar's start,
// 1600 x 900 pixels (items are the notes of the file; the counters give the
// bar's elements and signs). The CPU time per element should stay flat from
// 5 000 to 20 000 notes.
#include "ConceptRender.h"
#include "DefaultParameterSet.h"
#include "DrawContext.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MidiFileImport.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "SmfWriter.h"
#include "ViewWorks.h"

#include <QImage>
#include <QSize>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;
using namespace mvd::test;

// The window's size.
constexpr QSize Window { 1600, 900 };

struct TMidiBarBench {
    TWork work;
    TActiveWorkScope scope { work };
    TScoreViewContext view;

    explicit TMidiBarBench(int notes)
    {
        InstallEditingHooks();
        work.ParameterSet = DefaultParameterSet();
        AddArialFontTable(work);
        AddViewVoice(work, "MIDI");
        TSmfTrack conductor;
        conductor.Metre(0, 4, 2).End();
        TSmfTrack track;
        for (int n = 0; n < notes; ++n)
            track.Note(1, 0, 36 + n % 48, 1);
        track.End();
        const TSmfBytes file = SmfFile(1, 32767, { conductor, track });
        Tmidifileinfostruk info;
        std::vector<TMidiMetreRecord> metres;
        std::vector<TMidiKeyRecord> keys;
        ReadMidiInfoBytes(file.data(), file.size(), info, metres, keys);
        ImportMidiTrackBytes(0, file.data(), file.size(), 1, -1, 0, keys, metres, info);
        for (const auto& bar : work.VoiceList[0]->Bars)
            EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(2));
        Cursor = TCursorState {};
        SetToolColours();
        InitScoreView(view, nullptr);
        view.InvalidateBand = [](int32_t, int32_t, int32_t, int32_t) {};
        ResetBarColumns(view, true);
        LayoutConceptView(view, Window.width(), Window.height());
    }
    ~TMidiBarBench() { DoneScoreView(view); }

    void Paint()
    {
        QImage window(Window, QImage::Format_RGB32);
        QPainter painter(&window);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, QRect(QPoint(0, 0), Window));
    }
};

void BM_DrawMidiBar(benchmark::State& state)
{
    TMidiBarBench b(static_cast<int>(state.range(0)));
    const TBar* bar = b.work.VoiceList[0]->Bars[0];
    int spans = 0;
    for (const auto& e : bar->Elements)
        spans += IsSymbolKind(GetElementKind(e.get())) ? 1 : 0;
    state.counters["elements"] = bar->Elements.Count();
    state.counters["signs"] = spans;
    for (auto _ : state) {
        ResetBarColumns(b.view, true);
        LayoutConceptView(b.view, Window.width(), Window.height());
        b.Paint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawMidiBar)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
