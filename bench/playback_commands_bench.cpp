// The playback commands on a work of 200 voices of 500 bars, every voice
// marked for playback: F12 to the first note sent (the command's steps, the
// build of the first bar, the player's start and first step), and one report
// of the element now playing (the lookup, the selection marks, two status
// panels). Neither may cost in proportion to the work; F12 also reports the
// longest the window is held while playback starts (the command alone, up
// to the first turn of the event loop, in "command_p50_ms" and
// "command_max_ms", the stretch after that turn in "first_slice_..."), and
// its stop (F12 again) the longest it is held while playback ends; the
// "_cpu_" figures are the window thread's own processor time, which a
// loaded machine does not stretch. For instructions that repeat exactly:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*StartingKey*'
//     --toggle-collect='*FirstTurn*' build-rel/bench/mvd_playback_commands_bench
//     --benchmark_filter=FTwelve
#include "KeyCodes.h"
#include "LargeWindowWork.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MidiDevices.h"
#include "NullMidiDevice.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <utility>
#include <vector>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The window thread's own instructions in user space (those a page fault
// costs the kernel are in the CPU figures only); -1 where the host does not
// count them.
class TInstructionCounter {
public:
    TInstructionCounter()
    {
        perf_event_attr attr {};
        attr.size = sizeof(attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        Fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (Fd >= 0)
            ioctl(Fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~TInstructionCounter()
    {
        if (Fd >= 0)
            close(Fd);
    }
    TInstructionCounter(const TInstructionCounter&) = delete;
    TInstructionCounter& operator=(const TInstructionCounter&) = delete;
    bool Counting() const { return Fd >= 0; }
    double Millions() const
    {
        long long count = 0;
        if (Fd < 0 || read(Fd, &count, sizeof(count)) != sizeof(count))
            return -1;
        return double(count) / 1e6;
    }

private:
    int Fd = -1;
};

// The stretches, named for callgrind's --toggle-collect and kept out of
// line: F12 that starts playback, and the first turn of the event loop
// after it.
[[gnu::noinline]] void StartingKey(Tgrundwindow& window)
{
    window.DispatchKey(VK_F12);
}

[[gnu::noinline]] void FirstTurn()
{
    QCoreApplication::processEvents();
}

void BuildWork()
{
    bench::ReplaceWithLargeWork(Voices, Bars);
    TWork& work = CurrentWork();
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
        const TInstructionCounter instructions;
        double longest = 0;
        double longestCpu = 0;
        double mostInstructions = 0;
        std::vector<double> commands;
        std::vector<double> commandsCpu;
        std::vector<double> firstSlicesCpu;
        double longestStop = 0;
        for (auto _ : state) {
            FirstNoteOn = 0;
            const Clock::time_point begin = Clock::now();
            const double beginCpu = ThreadCpuMs();
            const double beginInstructions = instructions.Millions();
            StartingKey(window);
            commandsCpu.push_back(ThreadCpuMs() - beginCpu);
            mostInstructions = std::max(mostInstructions, instructions.Millions() - beginInstructions);
            commands.push_back(bench::Ms(Clock::now() - begin));
            longest = std::max(longest, commands.back());
            longestCpu = std::max(longestCpu, commandsCpu.back());
            // The build goes on after the start, in slices between the
            // window's events; the first note may come while it does or
            // just after.
            bool first = true;
            while (window.PlaybackBuildRunning()) {
                const Clock::time_point slice = Clock::now();
                const double sliceCpu = ThreadCpuMs();
                const double sliceInstructions = instructions.Millions();
                if (first)
                    FirstTurn();
                else
                    QCoreApplication::processEvents();
                longest = std::max(longest, bench::Ms(Clock::now() - slice));
                longestCpu = std::max(longestCpu, ThreadCpuMs() - sliceCpu);
                mostInstructions = std::max(mostInstructions, instructions.Millions() - sliceInstructions);
                if (std::exchange(first, false))
                    firstSlicesCpu.push_back(ThreadCpuMs() - sliceCpu);
            }
            while (FirstNoteOn == 0)
                std::this_thread::yield();
            state.SetIterationTime(
                std::chrono::duration<double>(Clock::duration(FirstNoteOn.load()) - begin.time_since_epoch()).count());
            // F12 now stops, and the window handles the player's end.
            const Clock::time_point stop = Clock::now();
            window.DispatchKey(VK_F12);
            QCoreApplication::processEvents();
            longestStop = std::max(longestStop, bench::Ms(Clock::now() - stop));
        }
        // The longest the window did not handle events while playback
        // started (target below 50 ms).
        state.counters["longest_block_ms"] = longest;
        state.counters["longest_block_cpu_ms"] = longestCpu;
        state.counters["longest_block_instructions_M"] = instructions.Counting() ? mostInstructions : -1;
        std::sort(commands.begin(), commands.end());
        state.counters["command_p50_ms"] = commands[commands.size() / 2];
        state.counters["command_max_ms"] = commands.back();
        std::sort(commandsCpu.begin(), commandsCpu.end());
        state.counters["command_cpu_min_ms"] = commandsCpu.front();
        state.counters["command_cpu_p50_ms"] = commandsCpu[commandsCpu.size() / 2];
        state.counters["command_cpu_max_ms"] = commandsCpu.back();
        if (!firstSlicesCpu.empty()) {
            std::sort(firstSlicesCpu.begin(), firstSlicesCpu.end());
            state.counters["first_slice_cpu_min_ms"] = firstSlicesCpu.front();
            state.counters["first_slice_cpu_p50_ms"] = firstSlicesCpu[firstSlicesCpu.size() / 2];
            state.counters["first_slice_cpu_max_ms"] = firstSlicesCpu.back();
        }
        state.counters["stop_block_ms"] = longestStop;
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
            times.push_back(bench::Ms(Clock::now() - begin));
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
