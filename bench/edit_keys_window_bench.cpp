// The keys that edit one bar, typed into the real window on a work of 200
// voices x 500 bars (every voice on the concept sheet, zoom 100 %, the
// window 1600 x 1000) with the first note of voice 100 selected in a bar at
// one of four places of the line (the benchmark's argument): the line's
// first column (0), a few bars into the line (1), its middle (2) and its
// last column wholly in the window (3); the window is scrolled to voice
// 100. The keys: a digit (note value), a note letter and "rel. Notenplatz
// vergrößern / verkleinern" (Ctrl+Num + / -). Each key goes in as the
// driver sends it (press and release with their modifiers, to the focused
// score area) and is measured until the events it caused, the score's
// paint among them, are handled: the thread's CPU time per key
// ("cpu_p50_ms", "cpu_p99_ms", goal p99 below 2 ms) and the score area's
// pixels the paints covered ("painted_px"). Two keys alternate, so the
// work comes back to where it started every second key; the first key of
// each of the two, which fills caches, is typed before the measured ones
// and reported apart ("first_keys_cpu_max_ms"). "column" is the edited
// bar's place in the line. Instruction counts come from a run under
// callgrind that collects inside TypeEditKey only:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TypeEditKey*'
//       build-release/bench/mvd_edit_keys_window_bench --benchmark_filter='Digit.*/0'
// (total Ir over the keys typed, which the run prints as "keys").
#include "Bar.h"
#include "BarColumn.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "ScoreView.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include "PaintLog.h"
#include "ScriptKeys.h"

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mvd;

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Where in the line the edited bar stands.
enum TLinePlace { FirstColumn, FewBarsIn, Middle, LastColumn };

// The first note of voice 100 in the bar: the cursor's element.
int FirstNote(int bar)
{
    const TBar* b = GetBar(100, bar);
    for (int i = 0; i < b->Elements.Count(); ++i)
        if (IsNoteKind(GetElementKind(b->Elements[i])))
            return i;
    return -1;
}

// The window on the large work, its line from bar 0, with the cursor on the
// first note of voice 100 in the bar at the place of the line, selected, in
// symbol entry, the line laid out and painted.
class TEditWindow {
public:
    explicit TEditWindow(TLinePlace place)
        : m_root(fs::temp_directory_path() / "mvd-bench-edit-keys-window")
    {
        bench::BenchApp();
        TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
        m_window = std::make_unique<Tgrundwindow>(bench::FreshUserTree(m_root));
        m_window->resize(1600, 1000);
        m_window->show();
        script::Settle();
        bench::ReplaceWithLargeWork(200, 500);
        Cursor = TCursorState();
        Cursor.Stiak = 100;
        Cursor.Syzeizeiger = 100;
        Cursor.Taak = 0;
        Cursor.Elak = FirstNote(0);
        FreeListWithItems(&ActiveBuffer());
        m_window->SelectSymbol();
        m_window->SetInputMode(1, 2, m_window->InputOctave, m_window->KeyLayoutForCursorBar());
        ResetBarColumns(*m_window->ScoreView, true);
        m_window->screen_invalidate();
        m_window->notenscroll->setFocus();
        Settle();
        // The line opens at its top, far above voice 100: the window is
        // scrolled to the middle of the voices' height, where voice 100
        // stands, as a user editing it sees it, so that every key has
        // something on screen to draw.
        QScrollBar& vertical = *m_window->notenscroll->verticalScrollBar();
        vertical.setValue((vertical.maximum() + vertical.pageStep()) / 2 - vertical.pageStep() / 2);
        Settle();
        PutCursorAt(place);
        // The rescue image's tick and its idle timer have a benchmark of
        // their own (mvd_command_hold_bench); a slow run, under callgrind,
        // would let them fire within a key.
        for (QTimer* timer : { m_window->Timer1, m_window->findChild<QTimer*>(QStringLiteral("RescueIdleTimer")) })
            if (timer)
                QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        m_window->notenscroll->viewport()->installEventFilter(&Painted);
    }
    ~TEditWindow()
    {
        m_window->notenscroll->viewport()->removeEventFilter(&Painted);
        bench::CloseLargeWorkWindow(m_window, m_root);
    }
    Tgrundwindow& Window() { return *m_window; }
    test::TPaintLog Painted;
    int Column = -1;

private:
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
            script::Settle();
    }
    // The cursor into the column at the place. The last column is the last
    // the cursor stands in without scrolling the line on (the right sixth
    // of the line's free width scrolls it).
    void PutCursorAt(TLinePlace place)
    {
        const TScoreViewContext& view = *m_window->ScoreView;
        const TBarColumnList& columns = view.BarColumns;
        const int64_t width = ViewState.VisibleArea.Right;
        const int64_t scrollFrom = width - (width - view.LineStartX) / 6;
        int last = 0;
        while (last + 1 < columns.Count()
            && int64_t { columns.At(last + 1)->X } + ColumnWidth(*columns.At(last + 1)) / 2 < scrollFrom)
            ++last;
        Column = place == FirstColumn ? 0 : place == FewBarsIn ? std::min(3, last) : place == Middle ? last / 2 : last;
        Cursor.Taak = columns.At(Column)->Bar;
        Cursor.Elak = FirstNote(Cursor.Taak);
        FreeListWithItems(&ActiveBuffer());
        m_window->SelectSymbol();
        Settle();
    }

    fs::path m_root;
    std::unique_ptr<Tgrundwindow> m_window;
};

// One key through the driver's key path; its own function, so that a run
// under callgrind can collect inside it alone.
[[gnu::noinline]] void TypeEditKey(const script::TKeyStroke& stroke, QWidget* fallback)
{
    script::SendKeyStroke(stroke, fallback);
}

void Percentiles(benchmark::State& state, std::vector<double> values, const std::string& name)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[name + "_p50_ms"] = values[values.size() / 2];
    state.counters[name + "_p99_ms"] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

void TypeKeys(benchmark::State& state, const char* first, const char* second)
{
    TEditWindow window(static_cast<TLinePlace>(state.range(0)));
    Tgrundwindow& w = window.Window();
    script::TKeyStroke keys[2];
    if (!script::ParseKeyStroke(first, keys[0]) || !script::ParseKeyStroke(second, keys[1])) {
        state.SkipWithError("unknown key name");
        return;
    }
    const TScoreElement* note = GetBar(Cursor.Stiak, Cursor.Taak)->Elements[Cursor.Elak];
    std::vector<double> cpu;
    int64_t painted = 0;
    int paintsMissing = 0;
    // The window's first key of each kind fills what later keys reuse (the
    // glyphs of a new note value, the kept picture's second image, the undo
    // list's first blocks): counted apart, so that the percentiles say what
    // typing costs.
    double firstKeys = 0;
    for (const script::TKeyStroke& key : keys) {
        const double begin = ThreadCpuMs();
        TypeEditKey(key, w.notenscroll);
        firstKeys = std::max(firstKeys, ThreadCpuMs() - begin);
    }
    state.counters["first_keys_cpu_max_ms"] = firstKeys;
    int index = 0;
    for (auto _ : state) {
        const int paints = w.PaintCount;
        window.Painted.Pixels = 0;
        const double begin = ThreadCpuMs();
        TypeEditKey(keys[index], w.notenscroll);
        cpu.push_back(ThreadCpuMs() - begin);
        index ^= 1;
        painted += window.Painted.Pixels;
        paintsMissing += w.PaintCount == paints ? 1 : 0;
    }
    if (GetBar(Cursor.Stiak, Cursor.Taak)->Elements[Cursor.Elak] != note)
        state.SkipWithError("the keys left the selected note");
    // A key that found nothing to change (a pitch the note has) paints
    // nothing: counted, so that the figures say how many keys drew.
    state.counters["keys_without_paint"] = paintsMissing;
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["painted_px"] = double(painted) / n;
    state.counters["keys"] = n;
    state.counters["column"] = window.Column;
    Percentiles(state, cpu, "cpu");
}

void BM_DigitKeys(benchmark::State& state)
{
    TypeKeys(state, "5", "4");
}
BENCHMARK(BM_DigitKeys)->Unit(benchmark::kMillisecond)->Iterations(200)->DenseRange(FirstColumn, LastColumn);

void BM_NoteLetterKeys(benchmark::State& state)
{
    TypeKeys(state, "d", "c");
}
BENCHMARK(BM_NoteLetterKeys)->Unit(benchmark::kMillisecond)->Iterations(200)->DenseRange(FirstColumn, LastColumn);

void BM_RelativePlaceKeys(benchmark::State& state)
{
    TypeKeys(state, "ctrl+KP_Add", "ctrl+KP_Subtract");
}
BENCHMARK(BM_RelativePlaceKeys)->Unit(benchmark::kMillisecond)->Iterations(200)->DenseRange(FirstColumn, LastColumn);

} // namespace

BENCHMARK_MAIN();
