// The score view at scale: a work of 200 voices x 500 bars built in code,
// all voices on the concept sheet, zoom 100 %, a visible area of 1600 x 900
// pixels and the cursor in voice 100, bar 250.
#include "BarColumns.h"
#include "ConceptRender.h"
#include "MusicFont.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "StaffSigns.h"
#include "ViewState.h"
#include "Hooks.h"

#include "ViewWorks.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int Width = 1600;
constexpr int Height = 900;

struct TViewBench {
    TWork work;
    TActiveWorkScope scope { work };
    TScoreViewContext view;
    QImage window { Width, Height, QImage::Format_RGB32 };

    TViewBench()
    {
        test::BuildLargeWork(work, Voices, Bars);
        Cursor = TCursorState {};
        Cursor.Stiak = 100;
        Cursor.Taak = 250;
        Cursor.Elak = 0;
        SetToolColours();
        InitScoreView(view, nullptr);
        ResetBarColumns(view, true);
        LayoutConceptView(view, Width, Height);
    }
    ~TViewBench() { DoneScoreView(view); }

    // The visible area as the host scrolls it: the cursor's staff in the
    // middle of the window. Paints the part of it right of left.
    void Paint(int left = 0)
    {
        int64_t y = 0;
        for (int i = 0; i <= Cursor.Syzeizeiger; ++i)
            y += work.ConceptSystemDef.Staves[i]->Distance * 4 / 5;
        const int top = static_cast<int>(y * view.ZoomNum / view.ZoomDen) - Height / 2;
        QPainter painter(&window);
        painter.translate(0, -top);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        if (left < 0) {
            DrawSelectionMarks(view, target, false);
            return;
        }
        PaintScoreWindow(view, target, QRect(left, top, Width - left, Height));
    }
};
TViewBench& Bench()
{
    static TViewBench* bench = new TViewBench();
    return *bench;
}

// A key as the window handles it: the marks are put back, the element
// changes (pitch and width, so that later columns move), the bar is laid out
// again and the part of the window it invalidates is repainted with its
// marks.
void KeyToRepaint(benchmark::State& state, bool whole)
{
    TViewBench& b = Bench();
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* note = bar->Elements[4];
    int invalidated = 0;
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t left) { invalidated = left; };
    b.Paint();
    int flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        b.Paint(-1);
        SetPitchStep(note, 18 + flip);
        SetRelativeWidth(note, 13 + 20 * flip);
        RelayoutBar(b.view, Cursor.Taak);
        b.Paint(whole ? 0 : std::clamp(invalidated, 0, Width));
    }
    state.counters["repainted_width_px"] = whole ? Width : Width - std::clamp(invalidated, 0, Width);
    MainWindowHooks().InvalidateScoreWindowFrom = [](int32_t) {};
}

void BM_KeyToRepaint(benchmark::State& state)
{
    KeyToRepaint(state, false);
}
BENCHMARK(BM_KeyToRepaint)->Unit(benchmark::kMillisecond);

// The same with the whole visible area repainted.
void BM_KeyToFullRepaint(benchmark::State& state)
{
    KeyToRepaint(state, true);
}
BENCHMARK(BM_KeyToFullRepaint)->Unit(benchmark::kMillisecond);

void BM_LayoutBarColumn(benchmark::State& state)
{
    TViewBench& b = Bench();
    TBarColumn column;
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutBarColumn(b.view, 250, column, nullptr, &b.work.ConceptSystemDef));
}
BENCHMARK(BM_LayoutBarColumn)->Unit(benchmark::kMicrosecond);

void BM_BuildConceptLine(benchmark::State& state)
{
    TViewBench& b = Bench();
    TScoreViewContext view;
    InitScoreView(view, nullptr);
    for (auto _ : state)
        BuildBarColumns(view, 0, 0, std::numeric_limits<int64_t>::max(), Bars - 1, nullptr, &b.work.ConceptSystemDef,
            view.BarColumns, nullptr);
    state.SetItemsProcessed(state.iterations() * Bars);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    DoneScoreView(view);
}
BENCHMARK(BM_BuildConceptLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollLineForward(benchmark::State& state)
{
    TViewBench& b = Bench();
    for (auto _ : state) {
        if (!ScrollLineForward(b.view, ViewState.VisibleArea.Right, true)) {
            state.PauseTiming();
            Cursor.Taak = 250;
            ResetBarColumns(b.view, true);
            LayoutConceptView(b.view, Width, Height);
            state.ResumeTiming();
        }
        b.Paint();
    }
}
BENCHMARK(BM_ScrollLineForward)->Unit(benchmark::kMillisecond);

} // namespace
