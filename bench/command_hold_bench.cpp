// How long commands hold the real window on a work of 200 voices x 500 bars
// (every voice on the concept sheet): the three view toggles (on-screen
// piano, coloured layers, the current voice alone), and delete, undo and
// redo of one note. Each command runs through its menu action and the
// window then handles what it posted (the repaint among it); "hold_max" is
// the longest such stretch, the goal below 50 ms. "tick_ms" is the
// window's next timer tick after the commands, where a changed work is
// checked for the rescue copy; "sums" counts the passes over the whole work
// per command. After each round of delete, undo, redo and undo the work
// must write the bytes it wrote before the first (a failure ends the
// benchmark with an error). BM_TickAfterDelete and BM_TickAfterViewToggle
// measure that tick alone, after each single command: its wall time, the
// thread's CPU time and the instructions it ran in user space
// ("tick_instr_M", where the kernel lets a process count its own).
// BM_TickAfterOpen opens the work from its file through "Öffnen..." and
// measures the open ("open_"), the tick after it, the tick after the first
// edit of the opened work, which takes the first rescue image, and the one
// tick after an open and an edit. BM_AutosaveWhileADialogIsOpen holds the
// autosave of that image while "Werkparameter..." is open against the same
// goal: the dialog's thread held no stretch longer than 50 ms.
// The commands that touch more than a note, each through its menu action
// with its dialogs answered, its undo, and the tick after each ("_cpu" the
// window thread's processor time, "_instr_M" its instructions, min, median
// and max): BM_TranspositionOfOneVoice ("Transposition..." of voice 100 in
// place, a major second up), BM_VoiceImport (voice 100 exported and
// imported into the open work as voice 200), BM_NewWorkOverLargeWork
// ("Neu..." with its four pages confirmed) and BM_OpenLargeWork ("Öffnen..."
// of the unchanged work saved to a file) against BM_LoadWorkAlone (the same
// file read by LoadWork alone). Undone, the transposition and the import
// must give the work back byte for byte. For instruction counts that
// repeat exactly, run one of them under callgrind, counting only the
// stretches measured (CommandStretch, UndoStretch, TickStretch and
// LoadWorkAlone, each inclusive over its calls):
//   valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect='*CommandStretch*' --toggle-collect='*UndoStretch*'
//     --toggle-collect='*TickStretch*' --toggle-collect='*LoadWorkAlone*'
//     build-rel/bench/mvd_command_hold_bench --benchmark_filter=BM_OpenLargeWork/0
#include "BufferList.h"
#include "ChangeDetection.h"
#include "Hooks.h"
#include "EmergencySave.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ProcessState.h"
#include "RescueBuffers.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Settings.h"
#include "SideFiles.h"
#include "TestFiles.h"
#include "TransformJob.h"
#include "TransformPrefills.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTimer>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mvd;
using bench::Ms;
using Clock = std::chrono::steady_clock;

// The work as a save writes it, the header left as it was, without the
// working time the window adds to the cursor voice after each command: an
// undo that puts bars back leaves that time as it stands.
std::vector<uint8_t> WorkBytes()
{
    TWork& work = CurrentWork();
    const TWorkHeader kept = work.Header;
    std::vector<TVoiceHeader> voices;
    for (const auto& voice : work.VoiceList) {
        voices.push_back(voice->Header);
        voice->Header.NoteEntrySeconds = voice->Header.OtherModeSeconds = voice->Header.PauseSeconds = 0;
    }
    TMemoryStream stream;
    WriteWork(work, stream, false);
    work.Header = kept;
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        work.VoiceList[v]->Header = voices[static_cast<size_t>(v)];
    return stream.Data;
}

void BuildWork()
{
    bench::ReplaceWithLargeWork(200, 500);
    // Read back as a work file is opened, and each bar's elements in the
    // order the window draws them (it puts a bar it shows in that order), so
    // that the work's bytes stay as they are while it is shown.
    TWork& work = CurrentWork();
    TMemoryStream stream;
    WriteWork(work, stream, false);
    FreeAllVoices(work);
    stream.Position = 0;
    LoadWork(work, stream, true);
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            bar->Elements.Sort([](TScoreElement* x, TScoreElement* y) { return CompareElements(x, y) < 0; });
    Cursor = TCursorState();
    Cursor.Stiak = 100;
    Cursor.Taak = 250;
    Cursor.Elak = 0;
}

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Instructions this thread runs in user space; -1 where the kernel allows
// no counting.
class TInstructionCounter {
public:
    TInstructionCounter()
    {
        perf_event_attr attr {};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~TInstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    TInstructionCounter(const TInstructionCounter&) = delete;
    TInstructionCounter& operator=(const TInstructionCounter&) = delete;
    long long Now() const
    {
        long long count = -1;
        if (m_fd < 0 || read(m_fd, &count, sizeof count) != sizeof count)
            return -1;
        return count;
    }

private:
    int m_fd = -1;
};

struct TTickCost {
    double WallMs = 0;
    double CpuMs = 0;
    double Instructions = -1;
};

// The note the edits delete: voice 100, bar 250, element 2.
void SelectTheNote(Tgrundwindow& w)
{
    Cursor.Stiak = 100;
    Cursor.Taak = 250;
    Cursor.Elak = 2;
    FreeListWithItems(&ActiveBuffer());
    w.SelectSymbol();
}

// A window on the large work, taken as it would be after the command that
// built it: its changes checked once, its commands refreshed.
class TCommandWindow {
public:
    explicit TCommandWindow(const char* name)
        : m_root(fs::temp_directory_path() / name)
    {
        bench::BenchApp();
        TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
        m_window = std::make_unique<Tgrundwindow>(bench::FreshUserTree(m_root));
        m_window->show();
        QCoreApplication::processEvents();
        BuildWork();
        m_window->anzeige_aktualisieren();
        m_window->UpdateActionStates();
        m_window->RefreshRescueImage();
        QCoreApplication::processEvents();
    }
    ~TCommandWindow() { bench::CloseLargeWorkWindow(m_window, m_root); }

    Tgrundwindow& Window() { return *m_window; }

    // The command through its action, and what the window does after it.
    double Hold(const char* command)
    {
        QAction* action = m_window->FindAction(QString::fromLatin1(command));
        action->setEnabled(true);
        const Clock::time_point begin = Clock::now();
        action->trigger();
        QCoreApplication::processEvents();
        return Ms(Clock::now() - begin);
    }

    double Tick() { return MeasuredTick().WallMs; }

    TTickCost MeasuredTick()
    {
        return Measured([this] { m_window->Timer1Timer(); });
    }

    // A command through its action and what the window does after it, as
    // the tick is measured; the check a pause after the command would run
    // is left to the tick.
    TTickCost MeasuredHold(const char* command)
    {
        QAction* action = m_window->FindAction(QString::fromLatin1(command));
        action->setEnabled(true);
        const TTickCost cost = Measured([action] {
            action->trigger();
            QCoreApplication::processEvents();
        });
        if (QTimer* idle = m_window->findChild<QTimer*>(QStringLiteral("RescueIdleTimer")))
            idle->stop();
        return cost;
    }

    const fs::path& Root() const { return m_root; }

    static TTickCost Measure(const std::function<void()>& run) { return Measured(run); }

private:
    static TTickCost Measured(const std::function<void()>& run)
    {
        static const TInstructionCounter counter;
        TTickCost cost;
        const long long instructions = counter.Now();
        const double cpu = ThreadCpuMs();
        const Clock::time_point begin = Clock::now();
        run();
        cost.WallMs = Ms(Clock::now() - begin);
        cost.CpuMs = ThreadCpuMs() - cpu;
        if (instructions >= 0)
            cost.Instructions = static_cast<double>(counter.Now() - instructions);
        return cost;
    }

    fs::path m_root;
    std::unique_ptr<Tgrundwindow> m_window;
};

void Report(benchmark::State& state, const std::string& name, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters[name + "_min"] = times.front();
    state.counters[name + "_p50"] = times[times.size() / 2];
    state.counters[name + "_max"] = times.back();
}

// A view toggle run twice per iteration (on and off again; the current
// voice alone goes round its three states in three runs).
void Toggle(benchmark::State& state, const char* command, int runs)
{
    TCommandWindow window("mvd-bench-command-hold-view");
    std::vector<double> holds;
    std::vector<double> ticks;
    const uint64_t passes = WholeWorkPassCount();
    for (auto _ : state) {
        double iteration = 0;
        for (int k = 0; k < runs; ++k) {
            const double hold = window.Hold(command);
            holds.push_back(hold);
            iteration += hold;
        }
        state.SetIterationTime(iteration / 1000.0);
    }
    const uint64_t commandPasses = WholeWorkPassCount() - passes;
    ticks.push_back(window.Tick());
    Report(state, "hold", holds);
    state.counters["tick_ms"] = ticks.back();
    state.counters["sums"] = static_cast<double>(commandPasses) / static_cast<double>(holds.size());
}

void BM_PianoToggle(benchmark::State& state)
{
    Toggle(state, "anzeige_klaviatur_actn", 2);
}
BENCHMARK(BM_PianoToggle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LayerColoursToggle(benchmark::State& state)
{
    Toggle(state, "AnzeigeEbenenFarbigAction", 2);
}
BENCHMARK(BM_LayerColoursToggle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CurrentVoiceAloneToggle(benchmark::State& state)
{
    Toggle(state, "AnzeigeNurAktStimmeAction", 3);
}
BENCHMARK(BM_CurrentVoiceAloneToggle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One note of voice 100, bar 250, selected and deleted, the deletion undone
// and redone, then undone again for the next round.
void BM_DeleteUndoRedoOneNote(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-edit");
    Tgrundwindow& w = window.Window();
    std::vector<double> deletes;
    std::vector<double> undos;
    std::vector<double> redos;
    const std::vector<uint8_t> opened = WorkBytes();
    const uint64_t passes = WholeWorkPassCount();
    int commands = 0;
    for (auto _ : state) {
        SelectTheNote(w);
        deletes.push_back(window.Hold("edit_deleteactn"));
        undos.push_back(window.Hold("undoAction"));
        redos.push_back(window.Hold("redoAction"));
        state.SetIterationTime((deletes.back() + undos.back() + redos.back()) / 1000.0);
        state.PauseTiming();
        window.Hold("undoAction");
        commands += 4;
        const bool exact = WorkBytes() == opened;
        state.ResumeTiming();
        if (!exact) {
            state.SkipWithError("undo did not give the work back byte for byte");
            break;
        }
    }
    const uint64_t commandPasses = WholeWorkPassCount() - passes;
    Report(state, "delete", deletes);
    Report(state, "undo", undos);
    Report(state, "redo", redos);
    state.counters["tick_ms"] = window.Tick();
    state.counters["sums"] = static_cast<double>(commandPasses) / std::max(1, commands);
}
BENCHMARK(BM_DeleteUndoRedoOneNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void ReportTicks(benchmark::State& state, const std::string& name, const std::vector<TTickCost>& ticks)
{
    std::vector<double> wall, cpu, instructions;
    for (const TTickCost& t : ticks) {
        wall.push_back(t.WallMs);
        cpu.push_back(t.CpuMs);
        instructions.push_back(t.Instructions / 1e6);
    }
    Report(state, name + "_wall", wall);
    Report(state, name + "_cpu", cpu);
    Report(state, name + "_instr_M", instructions);
}

// The tick after one delete of a note in voice 100, bar 250, and the tick
// after its undo: each has one voice to take into the rescue copy again.
void BM_TickAfterDelete(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-tick-edit");
    Tgrundwindow& w = window.Window();
    std::vector<TTickCost> afterDelete;
    std::vector<TTickCost> afterUndo;
    window.MeasuredTick();
    for (auto _ : state) {
        SelectTheNote(w);
        window.Hold("edit_deleteactn");
        afterDelete.push_back(window.MeasuredTick());
        window.Hold("undoAction");
        afterUndo.push_back(window.MeasuredTick());
        state.SetIterationTime((afterDelete.back().WallMs + afterUndo.back().WallMs) / 1000.0);
    }
    ReportTicks(state, "tick_delete", afterDelete);
    ReportTicks(state, "tick_undo", afterUndo);
}
BENCHMARK(BM_TickAfterDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The tick after each switch of the coloured layers, a setting the work
// keeps in its header.
void BM_TickAfterViewToggle(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-tick-view");
    std::vector<TTickCost> ticks;
    window.MeasuredTick();
    for (auto _ : state) {
        window.Hold("AnzeigeEbenenFarbigAction");
        ticks.push_back(window.MeasuredTick());
        state.SetIterationTime(ticks.back().WallMs / 1000.0);
    }
    ReportTicks(state, "tick_view", ticks);
}
BENCHMARK(BM_TickAfterViewToggle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// Both buffers of the rescue image without room, as in a process that has
// taken no image yet: the ticks measured after it find only the room the
// window made for them, not what earlier benchmarks left.
void ReleaseRescueBuffers()
{
    ClearRescueImage();
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t>().swap(SpareRescueBuffer());
        KeepRescueBase();
    }
}

// The work saved to a file and opened again through "Öffnen..." (a changed
// work is not saved), then the tick after the open, one delete of a note
// in voice 100, bar 250, and the tick after it: the first image of the
// opened work; then opened again, the same delete and the first tick.
void BM_TickAfterOpen(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-tick-open");
    Tgrundwindow& w = window.Window();
    const std::string path = (window.Root() / "large.mvd").string();
    std::string problem;
    if (!SaveWorkToNamedFile(CurrentWork(), path, problem)) {
        state.SkipWithError("the work could not be saved");
        return;
    }
    w.ChooseOpenFile = [path](const QString&, const QString&) { return path; };
    ReleaseRescueBuffers();
    std::vector<TTickCost> opens;
    std::vector<TTickCost> afterOpen;
    std::vector<TTickCost> afterEdit;
    std::vector<TTickCost> afterOpenAndEdit;
    for (auto _ : state) {
        opens.push_back(window.MeasuredHold("WerkLadenActn"));
        afterOpen.push_back(window.MeasuredTick());
        SelectTheNote(w);
        window.MeasuredHold("edit_deleteactn");
        afterEdit.push_back(window.MeasuredTick());
        // The edit before the first tick after the open: that tick checks
        // the opened work and takes its first image at once.
        opens.push_back(window.MeasuredHold("WerkLadenActn"));
        SelectTheNote(w);
        window.MeasuredHold("edit_deleteactn");
        afterOpenAndEdit.push_back(window.MeasuredTick());
        state.SetIterationTime(
            (afterOpen.back().WallMs + afterEdit.back().WallMs + afterOpenAndEdit.back().WallMs) / 1000.0);
    }
    ReportTicks(state, "open", opens);
    ReportTicks(state, "tick_open", afterOpen);
    ReportTicks(state, "tick_first_edit", afterEdit);
    ReportTicks(state, "tick_open_edit", afterOpenAndEdit);
}
BENCHMARK(BM_TickAfterOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The autosave while "Werkparameter..." is open, on the work changed by the
// delete of a note before the dialog came up: the dialog's tick, measured
// as the tick above ("tick_"), then the dialog's event loop until the
// copy's end is told in the status bar, each pass of it measured
// ("hold_max" the longest stretch of the dialog's thread from the tick on,
// "cpu" its processor time over tick and write, "until_written" the wall
// time from the tick to the end). The copy must hold the image, the work
// as it stood before the dialog; undo gives the note back for the next
// round.
void BM_AutosaveWhileADialogIsOpen(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-autosave");
    Tgrundwindow& w = window.Window();
    if (!w.OwnsAutosaveCopy()) {
        state.SkipWithError("the window keeps no autosave copy");
        return;
    }
    Settings.Autosave = 1;
    std::vector<TTickCost> ticks;
    std::vector<double> holds, cpus, untilWritten;
    std::string failure;
    for (auto _ : state) {
        SelectTheNote(w);
        window.Hold("edit_deleteactn");
        TTickCost tick;
        double hold = 0;
        double cpu = 0;
        double until = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                failure = "the command opened no dialog";
                return;
            }
            w.LastAutosaveTime = QDateTime::currentDateTime().addSecs(-120);
            const Clock::time_point begin = Clock::now();
            tick = TCommandWindow::Measure([&] { w.Timer1Timer(); });
            hold = tick.WallMs;
            cpu = tick.CpuMs;
            while (!w.StatusPanel(4).isEmpty() && Ms(Clock::now() - begin) < 60000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const TTickCost pass = TCommandWindow::Measure([] { QCoreApplication::processEvents(); });
                hold = std::max(hold, pass.WallMs);
                cpu += pass.CpuMs;
            }
            until = Ms(Clock::now() - begin);
            const std::vector<uint8_t>* image = RescueImage();
            if (!w.StatusPanel(4).isEmpty() || !image || test::ReadFileBytes(AutosaveFilePath()) != *image)
                failure = "the copy does not hold the image taken before the dialog";
            dialog->reject();
        });
        QAction* action = w.FindAction(QStringLiteral("werkparamactn"));
        action->setEnabled(true);
        action->trigger();
        QCoreApplication::processEvents();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        ticks.push_back(tick);
        holds.push_back(hold);
        cpus.push_back(cpu);
        untilWritten.push_back(until);
        state.SetIterationTime(hold / 1000.0);
        state.PauseTiming();
        window.Hold("undoAction");
        state.ResumeTiming();
    }
    ReportTicks(state, "tick", ticks);
    Report(state, "hold", holds);
    Report(state, "cpu", cpus);
    Report(state, "until_written", untilWritten);
    const std::vector<uint8_t>* image = RescueImage();
    state.counters["image_MB"] = image ? static_cast<double>(image->size()) / (1024.0 * 1024.0) : 0;
}
BENCHMARK(BM_AutosaveWhileADialogIsOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The dialog of "Transposition..." answered as a user fills it for voice
// 100: the whole voice in place, a major second up.
int TransposeVoiceInPlace(TTransformJob& job)
{
    job.Kind = 1;
    job.SourceVoice = 100;
    job.TargetVoice = 100;
    job.TargetMode = 1;
    job.RangeMode = 1;
    job.IntervalSize = 2;
    job.IntervalQuality = 1;
    job.Direction = 1;
    job.TargetKey = 0;
    return TransformOk;
}

// The stretches measured, named for callgrind's --toggle-collect and kept
// out of line.
[[gnu::noinline]] TTickCost CommandStretch(TCommandWindow& window, const char* command)
{
    return window.MeasuredHold(command);
}

[[gnu::noinline]] TTickCost UndoStretch(TCommandWindow& window)
{
    return window.MeasuredHold("undoAction");
}

[[gnu::noinline]] TTickCost TickStretch(TCommandWindow& window)
{
    return window.MeasuredTick();
}

// A command and its undo, each followed by the tick that checks the work,
// measured round after round; the undo must give the work back byte for
// byte. prepare runs before each round, unmeasured.
void CommandAndUndo(benchmark::State& state, TCommandWindow& window, const char* command, const std::string& name,
    const std::function<void()>& prepare)
{
    std::vector<TTickCost> commands, afterCommand, undos, afterUndo;
    const std::vector<uint8_t> before = WorkBytes();
    window.MeasuredTick();
    for (auto _ : state) {
        prepare();
        commands.push_back(CommandStretch(window, command));
        afterCommand.push_back(TickStretch(window));
        undos.push_back(UndoStretch(window));
        afterUndo.push_back(TickStretch(window));
        state.SetIterationTime((commands.back().WallMs + afterCommand.back().WallMs + undos.back().WallMs
                                   + afterUndo.back().WallMs)
            / 1000.0);
        state.PauseTiming();
        const bool exact = WorkBytes() == before;
        state.ResumeTiming();
        if (!exact) {
            state.SkipWithError("undo did not give the work back byte for byte");
            break;
        }
    }
    ReportTicks(state, name, commands);
    ReportTicks(state, "tick_" + name, afterCommand);
    ReportTicks(state, "undo", undos);
    ReportTicks(state, "tick_undo", afterUndo);
}

void BM_TranspositionOfOneVoice(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-transposition");
    Tgrundwindow& w = window.Window();
    DialogHooks().Transposition = TransposeVoiceInPlace;
    CommandAndUndo(state, window, "Transposition_Actn", "transpose", [&w] { SelectTheNote(w); });
    ResetHooks();
}
BENCHMARK(BM_TranspositionOfOneVoice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Voice 100 exported as a single-voice file and imported into the open
// work, which takes it as voice 200 and shows it in the concept view.
void BM_VoiceImport(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-import");
    Tgrundwindow& w = window.Window();
    const std::string path = (window.Root() / "stimme.mvs").string();
    if (!ExportVoice(path, CurrentWork(), 100)) {
        state.SkipWithError("the voice could not be exported");
        return;
    }
    MainWindowHooks().ChooseFile = [path](const TFileChoice&) { return path; };
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::Yes; });
    CommandAndUndo(state, window, "StmImportOpen", "import", [&w] { SelectTheNote(w); });
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
}
BENCHMARK(BM_VoiceImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A command and the tick after it, round after round; prepare runs before
// each round, unmeasured.
void CommandAndTick(benchmark::State& state, TCommandWindow& window, const char* command, const std::string& name,
    const std::function<void()>& prepare)
{
    std::vector<TTickCost> commands;
    std::vector<TTickCost> ticks;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        commands.push_back(CommandStretch(window, command));
        ticks.push_back(TickStretch(window));
        state.SetIterationTime(commands.back().WallMs / 1000.0);
    }
    ReportTicks(state, name, commands);
    ReportTicks(state, "tick_" + name, ticks);
}

// "Neu..." over the large work, its four pages confirmed and the question
// to save answered No; the large work is built again between the rounds,
// and checked once, as the window checks it after an edit.
void BM_NewWorkOverLargeWork(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-new");
    Tgrundwindow& w = window.Window();
    w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
    CommandAndTick(state, window, "WerkNeu_Actn", "new", [&] {
        if (CurrentWork().VoiceList.Count() < 200) {
            ClearBufferList(UndoList(), true);
            BuildWork();
            w.anzeige_aktualisieren();
            w.RefreshRescueImage();
            QCoreApplication::processEvents();
        }
        SelectTheNote(w);
        window.MeasuredTick();
    });
}
BENCHMARK(BM_NewWorkOverLargeWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The large work saved once for the two below.
std::string SavedLargeWork(TCommandWindow& window)
{
    const std::string path = (window.Root() / "large.mvd").string();
    std::string problem;
    return SaveWorkToNamedFile(CurrentWork(), path, problem) ? path : std::string();
}

// The work read, or null; freed by the caller, outside what is measured.
[[gnu::noinline]] std::unique_ptr<TWork> LoadWorkAlone(const std::string& path)
{
    TMemoryStream stream;
    auto work = std::make_unique<TWork>();
    if (!LoadFileToStream(path, stream) || !LoadWork(*work, stream, true))
        return nullptr;
    return work;
}

// "Öffnen..." of the large work from its file, and the tick after: over a
// new work (argument 0), or over the same work opened before and unchanged
// (argument 1), whose freeing the open then pays as well.
void BM_OpenLargeWork(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-open");
    Tgrundwindow& w = window.Window();
    const std::string path = SavedLargeWork(window);
    if (path.empty()) {
        state.SkipWithError("the work could not be saved");
        return;
    }
    w.ChooseOpenFile = [path](const QString&, const QString&) { return path; };
    w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
    // As after any open: the work checked and its image taken.
    window.MeasuredHold("WerkLadenActn");
    window.MeasuredTick();
    const bool overNewWork = state.range(0) == 0;
    CommandAndTick(state, window, "WerkLadenActn", "open", [&] {
        if (!overNewWork)
            return;
        window.MeasuredHold("WerkNeu_Actn");
        // Its step, which holds the work given up, goes with a new work.
        ClearBufferList(UndoList(), true);
        window.MeasuredTick();
    });
    // The room both buffers of the rescue image hold after an open and the
    // tick after it, against the image itself.
    const std::vector<uint8_t>* last = LastRescueBuffer();
    const double mb = 1024.0 * 1024.0;
    state.counters["rescue_image_MB"] = last ? static_cast<double>(last->size()) / mb : 0;
    state.counters["rescue_buffers_MB"]
        = static_cast<double>((last ? last->capacity() : 0) + SpareRescueBuffer().capacity()) / mb;
}
BENCHMARK(BM_OpenLargeWork)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The same file read by LoadWork alone into a work of its own, on the
// thread the window runs on: what an open costs at the least.
void BM_LoadWorkAlone(benchmark::State& state)
{
    TCommandWindow window("mvd-bench-command-hold-load");
    const std::string path = SavedLargeWork(window);
    if (path.empty()) {
        state.SkipWithError("the work could not be saved");
        return;
    }
    std::vector<TTickCost> loads;
    for (auto _ : state) {
        std::unique_ptr<TWork> read;
        loads.push_back(TCommandWindow::Measure([&] { read = LoadWorkAlone(path); }));
        state.SetIterationTime(loads.back().WallMs / 1000.0);
        if (!read) {
            state.SkipWithError("the work could not be read");
            break;
        }
    }
    ReportTicks(state, "load", loads);
}
BENCHMARK(BM_LoadWorkAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

BENCHMARK_MAIN();
