// The playback commands on a work of 200 voices of 500 bars, every voice
// marked for playback: F12 to the first note sent (the command's steps, the
// build of the first bar, the player's start and first step), and one report
// of the element now playing (the lookup, the selection marks, two status
// panels). Neither may cost in proportion to the work; F12 also reports the
// longest the window is held while playback starts.
#include "BenchWindow.h"
#include "KeyCodes.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MidiDevices.h"
#include "NullMidiDevice.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mvd;
using Clock = std::chrono::steady_clock;

constexpr int Voices = 200;
constexpr int Bars = 500;

TStartOptions Options(const fs::path& root)
{
    TStartOptions options = bench::FreshUserTree(root);
    options.ScanMidiDevices = [] {
        TMidiDeviceTable table;
        table.Outputs.push_back({ "Erste Note", [] { return std::make_unique<TFirstNoteDevice>(); } });
        MidiDevices() = std::move(table);
    };
    return options;
}

void BuildWork()
{
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    test::BuildLargeWork(work, Voices, Bars);
    work.Header.FollowPlayedNote = 1;
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        work.VoiceList[v]->Header.PlaybackState = 1;
    Cursor = TCursorState();
    Cursor.Elak = 0;
}

void BM_FTwelveToTheFirstNote(benchmark::State& state)
{
    bench::BenchApp();
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-playback-commands";
    {
        Tgrundwindow window(Options(root));
        window.show();
        QCoreApplication::processEvents();
        BuildWork();
        double longest = 0;
        for (auto _ : state) {
            FirstNoteOn = 0;
            const Clock::time_point begin = Clock::now();
            window.DispatchKey(VK_F12);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            // The build goes on after the start, in slices between the
            // window's events; the first note may come while it does or
            // just after.
            while (window.PlaybackBuildRunning()) {
                const Clock::time_point slice = Clock::now();
                QCoreApplication::processEvents();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - slice).count());
            }
            while (FirstNoteOn == 0)
                std::this_thread::yield();
            state.SetIterationTime(
                std::chrono::duration<double>(Clock::duration(FirstNoteOn.load()) - begin.time_since_epoch()).count());
            window.MidiStop_ActnExecute();
            QCoreApplication::processEvents();
        }
        // The longest the window did not handle events while playback
        // started (target below 50 ms).
        state.counters["longest_block_ms"] = longest;
        FreeListWithItems(&ActiveBuffer());
        FreeAllVoices(CurrentWork());
        window.FormClose();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_FTwelveToTheFirstNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The notes of the cursor's voice in playing order, bar by bar, as the
// player reports them; p99 of one report.
void BM_FollowOnePlayedElement(benchmark::State& state)
{
    bench::BenchApp();
    TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-playback-follow";
    {
        Tgrundwindow window(Options(root));
        window.show();
        QCoreApplication::processEvents();
        BuildWork();
        std::vector<int32_t> ids;
        const TVoice* voice = VoiceList()[0];
        for (int b = 0; b < voice->Bars.Count(); ++b)
            for (int e = 0; e < voice->Bars[b]->Elements.Count(); ++e)
                if (IsNoteKind(GetElementKind(voice->Bars[b]->Elements[e])))
                    ids.push_back(voice->Bars[b]->Elements[e]->Id);
        window.PlaybackActive = true;
        std::vector<double> times;
        size_t next = 0;
        for (auto _ : state) {
            const Clock::time_point begin = Clock::now();
            window.HandlePlayPositionMessage(window.PlaybackSerial, ids[next]);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            next = (next + 1) % ids.size();
            // The paint the marks asked for, as the window would do it
            // between two reports.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        std::sort(times.begin(), times.end());
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["max_ms"] = times.back();
        window.PlaybackActive = false;
        FreeListWithItems(&ActiveBuffer());
        FreeAllVoices(CurrentWork());
        window.FormClose();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_FollowOnePlayedElement)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
