// The score view at scale: a work of 200 voices x 500 bars built in code,
// all voices on the concept sheet, zoom 100 %, a visible area of 1600 x 900
// pixels and the cursor in voice 100, bar 250. The key benchmarks report
// the median and the 99th percentile of one key (goal: p99 below 2 ms),
// in the concept view and on a page of a layout of the same work.
#include "BarColumns.h"
#include "ConceptRender.h"
#include "Layout.h"
#include "LineBreaking.h"
#include "PageComposition.h"
#include "MusicFont.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "StaffSigns.h"
#include "ViewState.h"
#include "Hooks.h"

#include "ViewWorks.h"
#include "WholeWorkLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        // As the window's view: it repaints the bands a re-layout names.
        view.InvalidateBand = [](int32_t, int32_t, int32_t, int32_t) {};
        ResetBarColumns(view, true);
        LayoutConceptView(view, Width, Height);
    }
    ~TViewBench() { DoneScoreView(view); }

    // The top of the visible area as the host scrolls it: the cursor's
    // staff in the middle of the window.
    int Top() const
    {
        int64_t y = 0;
        for (int i = 0; i <= Cursor.Syzeizeiger; ++i)
            y += work.ConceptSystemDef.Staves[i]->Distance * 4 / 5;
        return static_cast<int>(y * view.ZoomNum / view.ZoomDen) - Height / 2;
    }
    // Paints the part of the visible area from left up to right (and from
    // the paint-box row from up to the row to, both exclusive of the end).
    void Paint(int left = 0, int right = Width, int from = INT_MIN, int to = INT_MAX)
    {
        const int top = Top();
        from = std::max(from, top);
        to = std::min(to, top + Height);
        QPainter painter(&window);
        painter.translate(0, -top);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        if (left < 0) {
            DrawSelectionMarks(view, target, left == -2);
            return;
        }
        PaintScoreWindow(view, target, QRect(left, from, std::max(0, right - left), std::max(0, to - from)));
    }
};
TViewBench& Bench()
{
    static TViewBench* bench = new TViewBench();
    return *bench;
}

using Clock = std::chrono::steady_clock;

// The calling thread's CPU time in milliseconds: what a key costs the
// window, without the waits another process on a shared machine adds.
double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The median and the 99th percentile of the iterations' times (counters
// prefix + "p50_ms" and prefix + "p99_ms").
void ReportPercentiles(benchmark::State& state, std::vector<double>& ms, const std::string& prefix = "")
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "p50_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

enum class TConceptEdit { Wider, Higher, Whole };

// A key as the window handles it: the marks are put back, the element
// changes (pitch and width, so that later columns move; Higher: the pitch
// alone, the bar keeps its width), the bar is laid out again and the part
// of the window it invalidates is repainted with its marks (Whole: the
// whole visible area).
void KeyToRepaint(benchmark::State& state, TConceptEdit edit)
{
    TViewBench& b = Bench();
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* note = bar->Elements[4];
    const int step = GetPitchStep(note);
    const int width = GetRelativeWidth(note);
    int left = 0;
    int right = Width;
    int top = INT_MIN;
    int bottom = INT_MAX;
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t from) {
        left = from;
        right = Width;
        top = INT_MIN;
        bottom = INT_MAX;
    };
    b.view.InvalidateBand = [&](int32_t from, int32_t up, int32_t to, int32_t down) {
        left = from;
        right = to + 1;
        top = up;
        bottom = down == INT_MAX ? down : down + 1;
    };
    b.Paint();
    int flip = 0;
    int64_t repainted = 0;
    double area = 0;
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = ThreadCpuMs();
        flip ^= 1;
        b.Paint(-1);
        SetPitchStep(note, 18 + flip);
        if (edit != TConceptEdit::Higher)
            SetRelativeWidth(note, 13 + 20 * flip);
        RelayoutBar(b.view, Cursor.Taak);
        const bool whole = edit == TConceptEdit::Whole;
        // Whole draws everything, as before the picture kept what a
        // re-layout left right.
        if (whole)
            b.view.PictureKept = QRegion();
        const int from = whole ? 0 : std::clamp(left, 0, Width);
        const int to = whole ? Width : std::clamp(right, from, Width);
        const int windowTop = b.Top();
        const int up = whole ? windowTop : std::clamp(top, windowTop, windowTop + Height);
        const int down = whole ? windowTop + Height : std::clamp(bottom, up, windowTop + Height);
        b.Paint(from, to, up, down);
        repainted += to - from;
        area += double(to - from) * (down - up);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        cpu.push_back(ThreadCpuMs() - cpuBegin);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["repainted_width_px"] = double(repainted) / n;
    state.counters["repainted_px"] = area / n;
    ReportPercentiles(state, times);
    ReportPercentiles(state, cpu, "cpu_");
    MainWindowHooks().InvalidateScoreWindowFrom = [](int32_t) {};
    b.view.InvalidateBand = [](int32_t, int32_t, int32_t, int32_t) {};
    SetPitchStep(note, step);
    SetRelativeWidth(note, width);
    RelayoutBar(b.view, Cursor.Taak);
}

void BM_KeyToRepaint(benchmark::State& state)
{
    KeyToRepaint(state, TConceptEdit::Wider);
}
BENCHMARK(BM_KeyToRepaint)->Unit(benchmark::kMillisecond);

// A pitch alone: the bar keeps its width.
void BM_KeyToBarRepaint(benchmark::State& state)
{
    KeyToRepaint(state, TConceptEdit::Higher);
}
BENCHMARK(BM_KeyToBarRepaint)->Unit(benchmark::kMillisecond);

// The same with the whole visible area repainted.
void BM_KeyToFullRepaint(benchmark::State& state)
{
    KeyToRepaint(state, TConceptEdit::Whole);
}
BENCHMARK(BM_KeyToFullRepaint)->Unit(benchmark::kMillisecond);

// A cursor step as the window handles it: the marks put back where they
// were, the cursor moved by step (by default on the next element of its
// bar; a step repaints what else the window repaints for it), where the
// marks go measured for the repaint, and the marks drawn (measured again,
// as the paint does).
template <typename Bench, typename Marks, typename Step>
void CursorStep(benchmark::State& state, Bench& b, Marks marks, Step step)
{
    marks(true);
    std::vector<double> times;
    double area = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        marks(false);
        step();
        const std::optional<QRect> bounds = MarkBounds(b.view, b.window, QPoint());
        marks(true);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        area += bounds ? double(bounds->width()) * bounds->height() : double(Width) * Height;
    }
    state.counters["marked_px"] = area / double(std::max<int64_t>(1, state.iterations()));
    ReportPercentiles(state, times);
}

template <typename Bench, typename Marks>
void CursorStep(benchmark::State& state, Bench& b, Marks marks)
{
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    CursorStep(state, b, marks, [&] { Cursor.Elak = (Cursor.Elak + 1) % bar->Elements.Count(); });
}

void BM_CursorStep(benchmark::State& state)
{
    TViewBench& b = Bench();
    b.Paint();
    CursorStep(state, b, [&](bool show) { b.Paint(show ? -2 : -1); });
    Cursor.Elak = 0;
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond);

// A page of a layout of the same work as "Layout erstellen..." makes one
// (A4, a copy of the concept sheet, every bar): one system of 200 staves a
// page, cut at the paper's edge. The page of the line in the middle of the
// layout, scrolled to its top; the cursor in the line's second bar, on the
// first staff.
struct TPageViewBench {
    TScoreViewContext view;
    QImage window { Width, Height, QImage::Format_RGB32 };
    int layout = 0;
    int item = 0;
    int bar = 0;
    int voice = 0; // of the line's first staff

    explicit TPageViewBench(TWork& work)
    {
        std::vector<int> lines;
        layout = bench::AddWholeWorkLayout(work, Bars, lines);
        TLayout& added = *work.LayoutList[layout];
        item = lines[lines.size() / 2];
        const TSystemLine& line = *added.Items[item]->As<TSystemLine>();
        bar = line.BarEntries[std::min<size_t>(1, line.BarEntries.size() - 1)].Bar;
        InitScoreView(view, nullptr);
        Show();
        Compose();
        Paint(window.rect());
        SelectPageItem(view, true, item, false);
        voice = Cursor.Stiak;
        Cursor.Taak = bar;
        Cursor.Elak = 0;
    }
    ~TPageViewBench() { DoneScoreView(view); }

    void Show()
    {
        Cursor.CurrentLayout = layout;
        Cursor.aktzeile = item;
    }
    void Compose()
    {
        int32_t width = 0;
        int32_t height = 0;
        LayoutPageView(view, Width, width, height);
    }
    void Paint(const QRect& clip)
    {
        QPainter painter(&window);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        if (clip.isEmpty()) {
            DrawSelectionMarks(view, target, false);
            return;
        }
        PaintScoreWindow(view, target, clip);
    }
    void Marks(bool show)
    {
        QPainter painter(&window);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        DrawSelectionMarks(view, target, show);
    }
};
TPageViewBench& PageBench()
{
    static TPageViewBench* bench = new TPageViewBench(Bench().work);
    return *bench;
}

enum class TPageEdit { Wider, Higher, Composed };

// A key on the page as the window handles it (see KeyToRepaint): the bar's
// column laid out again on its line and the part it invalidates repainted
// (a wider note moves the whole line, a higher one only its bar); Composed
// as the window did before, the page composed afresh and the visible part
// of it repainted.
void PageKeyToRepaint(benchmark::State& state, TPageEdit edit)
{
    const bool whole = edit == TPageEdit::Composed;
    TPageViewBench& b = PageBench();
    const TCursorState kept = Cursor;
    b.Show();
    b.Compose();
    b.Paint(b.window.rect());
    // The cursor's staff, at the window's top, on the bar's fourth note.
    Cursor.Stiak = b.voice;
    TBar* bar = GetBar(Cursor.Stiak, b.bar);
    TScoreElement* note = nullptr;
    for (int i = 0, notes = 0; i < bar->Elements.Count() && !note; ++i)
        if (IsNoteKind(GetElementKind(bar->Elements[i])) && ++notes == 4)
            note = bar->Elements[i];
    const int step = GetPitchStep(note);
    const int width = GetRelativeWidth(note);
    QRect band;
    b.view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        band = QRect(QPoint(left, top), QPoint(right, bottom));
    };
    int flip = 0;
    int64_t repainted = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        flip ^= 1;
        b.Paint(QRect());
        SetPitchStep(note, 18 + flip);
        if (edit != TPageEdit::Higher)
            SetRelativeWidth(note, 13 + 20 * flip);
        QRect clip = b.window.rect();
        if (whole || !RelayoutBar(b.view, b.bar)) {
            ResetBarColumns(b.view, false);
            b.Compose();
        } else {
            clip &= band;
        }
        b.Paint(clip);
        repainted += int64_t { clip.width() } * clip.height();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    state.counters["repainted_px"] = double(repainted) / double(std::max<int64_t>(1, state.iterations()));
    ReportPercentiles(state, times);
    b.view.InvalidateBand = nullptr;
    SetPitchStep(note, step);
    SetRelativeWidth(note, width);
    Cursor = kept;
}

void BM_PageKeyToRepaint(benchmark::State& state)
{
    PageKeyToRepaint(state, TPageEdit::Wider);
}
BENCHMARK(BM_PageKeyToRepaint)->Unit(benchmark::kMillisecond);

// A pitch alone: the bar keeps its width.
void BM_PageKeyToBarRepaint(benchmark::State& state)
{
    PageKeyToRepaint(state, TPageEdit::Higher);
}
BENCHMARK(BM_PageKeyToBarRepaint)->Unit(benchmark::kMillisecond);

// The same as the window did before: the page composed afresh.
void BM_PageKeyToComposedPage(benchmark::State& state)
{
    PageKeyToRepaint(state, TPageEdit::Composed);
}
BENCHMARK(BM_PageKeyToComposedPage)->Unit(benchmark::kMillisecond);

// Steps within one bar, or (argument 1) across a bar line of the line and
// back: from the last element of the line's second bar to the first of the
// next bar and back, as the window handles a bar change on the page.
void BM_PageCursorStep(benchmark::State& state)
{
    TPageViewBench& b = PageBench();
    const TCursorState kept = Cursor;
    b.Show();
    b.Compose();
    b.Paint(b.window.rect());
    SelectPageItem(b.view, true, b.item, false);
    Cursor.Taak = b.bar;
    Cursor.Elak = 0;
    const auto marks = [&](bool show) { b.Marks(show); };
    if (state.range(0) == 0) {
        CursorStep(state, b, marks);
    } else {
        const TSystemLine& line = *LayoutList()[b.layout]->Items[b.item]->As<TSystemLine>();
        const int first = b.bar;
        const int second = line.BarEntries.back().Bar > first ? first + 1 : first - 1;
        Cursor.Elak = GetBar(Cursor.Stiak, first)->Elements.Count() - 1;
        CursorStep(state, b, marks, [&] {
            const bool forward = Cursor.Taak == first;
            Cursor.Taak = forward ? second : first;
            Cursor.Elak = forward ? 0 : GetBar(Cursor.Stiak, first)->Elements.Count() - 1;
            // Another line than the one whose columns the view holds draws
            // the page again.
            if (ScrollToCursorBar(b.view, ViewState.VisibleArea.Right))
                b.Paint(b.window.rect());
        });
    }
    Cursor = kept;
}
BENCHMARK(BM_PageCursorStep)->ArgName("across_bars")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
