// The work dialogs through their menu commands in the real window, on a work
// of 200 voices x 500 bars with a layout of the whole work: the
// work-parameter dialog, the concept-display editor, the layout-sheet
// editor and the voice parameters, each opened and cancelled. "open_ms" runs from the command to the
// dialog taking events, "close_ms" from Cancel to the command's return,
// with what the window does after every command. Neither may cost in
// proportion to the work; "sums" counts the passes over the whole work a
// command made.
#include "ChangeDetection.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ProcessState.h"
#include "Selection.h"
#include "ViewSwitching.h"
#include "Voice.h"
#include "Work.h"

#include "WholeWorkLayout.h"

#include <QAction>
#include <QDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mvd;
using bench::Ms;
using Clock = std::chrono::steady_clock;

constexpr int Voices = 200;
constexpr int Bars = 500;

// The work, with a layout of every bar on the concept sheet; the index of
// a system line in the middle of it.
int BuildWork()
{
    bench::ReplaceWithLargeWork(Voices, Bars);
    std::vector<int> lines;
    bench::AddWholeWorkLayout(CurrentWork(), Bars, lines);
    Cursor = TCursorState();
    Cursor.Elak = 0;
    return lines[lines.size() / 2];
}

void ReportPercentiles(benchmark::State& state, const char* name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    state.counters[std::string(name) + "_p50"] = times[times.size() / 2];
    state.counters[std::string(name) + "_max"] = times.back();
}

// The command's dialog opened and cancelled, `layoutView` in the layout
// (on a system line) or else in the concept view.
void OpenAndCancel(benchmark::State& state, const char* command, bool layoutView)
{
    bench::BenchApp();
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-dialog-window";
    {
        Tgrundwindow window(bench::FreshUserTree(root));
        window.show();
        QCoreApplication::processEvents();
        const int line = BuildWork();
        if (layoutView) {
            window.SwitchScoreView(0);
            Cursor.CurrentLayout = 0;
            Cursor.aktzeile = line;
        }
        window.anzeige_aktualisieren();
        // The window takes its first image of the changed work here, as it
        // would after the command that built it.
        window.RefreshRescueImage();
        QCoreApplication::processEvents();
        QAction* action = window.FindAction(QString::fromLatin1(command));
        std::vector<double> opens;
        std::vector<double> closes;
        const uint64_t passes = WholeWorkPassCount();
        for (auto _ : state) {
            Clock::time_point shown {};
            Clock::time_point cancelled {};
            QTimer::singleShot(0, [&] {
                shown = Clock::now();
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    cancelled = Clock::now();
                    dialog->reject();
                }
            });
            action->setEnabled(true);
            const Clock::time_point begin = Clock::now();
            action->trigger();
            const Clock::time_point end = Clock::now();
            if (cancelled == Clock::time_point {}) {
                state.SkipWithError("the command opened no dialog");
                break;
            }
            opens.push_back(Ms(shown - begin));
            closes.push_back(Ms(end - cancelled));
            state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
            QCoreApplication::processEvents();
        }
        if (!opens.empty()) {
            ReportPercentiles(state, "open_ms", opens);
            ReportPercentiles(state, "close_ms", closes);
            // The passes over the whole work each command made (its check).
            state.counters["sums"] = static_cast<double>(WholeWorkPassCount() - passes) / static_cast<double>(opens.size());
        }
        FreeListWithItems(&ActiveBuffer());
        FreeAllVoices(CurrentWork());
        window.FormClose();
    }
    fs::remove_all(root);
}

void BM_WorkParametersOpenAndCancel(benchmark::State& state)
{
    OpenAndCancel(state, "werkparamactn", false);
}
BENCHMARK(BM_WorkParametersOpenAndCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ConceptDisplayOpenAndCancel(benchmark::State& state)
{
    OpenAndCancel(state, "Konzeptdarstellung_Aendern_Actn", false);
}
BENCHMARK(BM_ConceptDisplayOpenAndCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LayoutSheetOpenAndCancel(benchmark::State& state)
{
    OpenAndCancel(state, "Layoutbogen_Aendern_Actn", true);
}
BENCHMARK(BM_LayoutSheetOpenAndCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The voice-parameter dialog cancelled: the work stays as it was, so the
// command checks nothing of it.
void BM_VoiceParametersOpenAndCancel(benchmark::State& state)
{
    OpenAndCancel(state, "StimmenparameterActn", false);
}
BENCHMARK(BM_VoiceParametersOpenAndCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
