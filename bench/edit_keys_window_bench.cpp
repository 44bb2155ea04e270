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
//
// The same keys on a song for voice and piano of the test data
// (MahlFaGe4Sample, skipped without it), on the voice's first note in the
// last bar of the first line of a new layout's first page whose last bar
// holds a sign of unbounded width (words, a dynamic), as "Layout
// erstellen..." makes the layout; and a zoom typed into the zoom box of the
// song's concept view, until its paint is done, each a zoom not shown
// before (102 %, 104 %, ...), whose fonts are made anew.
// Their instructions alike, collecting inside TypeEditKey or ChangeZoom:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*ChangeZoom*'
//       build-release/bench/mvd_edit_keys_window_bench --benchmark_filter='SongZoom'
#include "Bar.h"
#include "BarColumn.h"
#include "BarColumns.h"
#include "Hooks.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "ScoreView.h"
#include "ScoreElement.h"
#include "ScoreMouse.h"
#include "Selection.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include "PaintLog.h"
#include "ScriptKeys.h"
#include "TestData.h"
#include "WindowPicture.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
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

// The events a step caused, paints among them, handled.
void SettleWindow()
{
    for (int i = 0; i < 4; ++i)
        script::Settle();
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
        SettleWindow();
        // The line opens at its top, far above voice 100: the window is
        // scrolled to the middle of the voices' height, where voice 100
        // stands, as a user editing it sees it, so that every key has
        // something on screen to draw.
        QScrollBar& vertical = *m_window->notenscroll->verticalScrollBar();
        vertical.setValue((vertical.maximum() + vertical.pageStep()) / 2 - vertical.pageStep() / 2);
        SettleWindow();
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
        SettleWindow();
    }

    fs::path m_root;
    std::unique_ptr<Tgrundwindow> m_window;
};

// The song in the window, opened as "Öffnen..." opens it, with the cursor
// put as the comment at the top says; in the concept view at 100 %, or on
// the first page of a layout made through "Layout erstellen..." (its
// dialog confirmed as it opens). Not Ready() without the test data or such
// a bar.
class TSongWindow {
public:
    explicit TSongWindow(bool layout)
        : m_root(fs::temp_directory_path() / "mvd-bench-song-window")
    {
        const fs::path song = test::TestDataDir() / "musicxml" / "scores" / "MahlFaGe4Sample.musicxml";
        if (!fs::exists(song))
            return;
        bench::BenchApp();
        RegisterMusicFont();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
        m_window = std::make_unique<Tgrundwindow>(bench::FreshUserTree(m_root));
        m_window->resize(1600, 1000);
        m_window->show();
        SettleWindow();
        m_window->ChooseOpenFile = [song](const QString&, const QString&) { return song.string(); };
        m_window->Laden1Click();
        m_window->ZoomBoxChange(QStringLiteral("100%"));
        m_window->ZoomBoxClick();
        m_window->notenscroll->setFocus();
        SettleWindow();
        if (layout && !(MakeLayout() && PutCursorInLastBar()))
            return;
        for (QTimer* timer :
            { m_window->Timer1, m_window->findChild<QTimer*>(QStringLiteral("RescueIdleTimer")) })
            if (timer)
                QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        m_window->notenscroll->viewport()->installEventFilter(&Painted);
        m_ready = true;
    }
    ~TSongWindow()
    {
        if (!m_window)
            return;
        m_window->notenscroll->viewport()->removeEventFilter(&Painted);
        m_window->FormClose();
        m_window.reset();
        fs::remove_all(m_root);
    }
    bool Ready() const { return m_ready; }
    Tgrundwindow& Window() { return *m_window; }
    test::TPaintLog Painted;
    int Column = -1;

private:
    bool MakeLayout()
    {
        QTimer confirm;
        QObject::connect(&confirm, &QTimer::timeout, [&confirm] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* ok = dialog ? dialog->findChild<QAbstractButton*>(QStringLiteral("OKbtn")) : nullptr;
            if (ok) {
                confirm.stop();
                ok->click();
            }
        });
        confirm.start(5);
        m_window->FindAction(QStringLiteral("Layout_Erstellen_Actn"))->trigger();
        SettleWindow();
        return Cursor.CurrentLayout >= 0;
    }
    // The voice's first note in the bar of the first line on the page whose
    // last column holds a sign of unbounded width, clicked as the mouse
    // clicks it.
    bool PutCursorInLastBar()
    {
        TScoreViewContext& view = *m_window->ScoreView;
        for (const auto& system : view.PageSystems) {
            const TBarColumnList& columns = system->Columns;
            if (columns.Empty() || !HasWideSigns(*columns.Last()))
                continue;
            // The click may lay the page out anew.
            const int bar = columns.Last()->Bar;
            const int column = columns.Count() - 1;
            const TBar* b = GetBar(0, bar);
            for (int i = 0; i < b->Elements.Count(); ++i) {
                int32_t x = 0;
                int32_t y = 0;
                if (!IsNoteKind(GetElementKind(b->Elements[i])) || !ElementPressPoint(view, 0, bar, i, x, y))
                    continue;
                test::ClickScoreAt(*m_window, QPoint(x, y));
                SettleWindow();
                m_window->SetInputMode(1, 2, m_window->InputOctave, m_window->KeyLayoutForCursorBar());
                SettleWindow();
                Column = column;
                return Cursor.Stiak == 0 && Cursor.Taak == bar && Cursor.Elak == i;
            }
        }
        return false;
    }

    fs::path m_root;
    std::unique_ptr<Tgrundwindow> m_window;
    bool m_ready = false;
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

template <class TWindow>
void TypeKeysInto(benchmark::State& state, TWindow& window, const char* first, const char* second)
{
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

void TypeKeys(benchmark::State& state, const char* first, const char* second)
{
    TEditWindow window(static_cast<TLinePlace>(state.range(0)));
    TypeKeysInto(state, window, first, second);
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

void BM_SongLayoutLastBarKeys(benchmark::State& state)
{
    TSongWindow window(true);
    if (!window.Ready()) {
        state.SkipWithError("no song or no line ending in a bar with words");
        return;
    }
    TypeKeysInto(state, window, "d", "c");
}
BENCHMARK(BM_SongLayoutLastBarKeys)->Unit(benchmark::kMillisecond)->Iterations(200);

// A zoom through the zoom box and the paint it causes; its own function,
// so that a run under callgrind can collect inside it alone.
[[gnu::noinline]] void ChangeZoom(Tgrundwindow& w, const QString& zoom)
{
    w.ZoomBoxChange(zoom);
    w.ZoomBoxClick();
    SettleWindow();
}

void BM_SongZoomChange(benchmark::State& state)
{
    TSongWindow window(false);
    if (!window.Ready()) {
        state.SkipWithError("no song");
        return;
    }
    Tgrundwindow& w = window.Window();
    std::vector<double> cpu;
    int paintsMissing = 0;
    int percent = 100;
    for (auto _ : state) {
        const int paints = w.PaintCount;
        // Every zoom one the window has not shown: its fonts are made anew.
        percent += 2;
        const QString zoom = QString::number(percent) + QStringLiteral("%");
        const double begin = ThreadCpuMs();
        ChangeZoom(w, zoom);
        cpu.push_back(ThreadCpuMs() - begin);
        paintsMissing += w.PaintCount == paints ? 1 : 0;
    }
    state.counters["zooms_without_paint"] = paintsMissing;
    state.counters["zooms"] = double(std::max<int64_t>(1, state.iterations()));
    Percentiles(state, cpu, "cpu");
}
BENCHMARK(BM_SongZoomChange)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
