// Start-up to the first idle loop (offscreen), without a work and with a
// work file of about 1 MB, the drawing of the image list the first start-up
// of a process does, and the refresh of the rescue image per MB.
#include "ActionImages.h"
#include "Bar.h"
#include "BenchWindow.h"
#include "ChangeDetection.h"
#include "EmergencySave.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A work of voices of full bars, about the given size as a work file.
void BuildWork(size_t bytes)
{
    mvd::TWork& work = mvd::CurrentWork();
    mvd::FreeAllVoices(work);
    size_t written = 0;
    while (written < bytes) {
        mvd::TVoice* voice = work.VoiceList.Add(mvd::CreateVoice());
        for (int b = 0; b < 100; ++b) {
            mvd::TBar* bar = voice->Bars.Add(mvd::CreateBar());
            mvd::ClearBar(bar);
            for (int e = 0; e < 8; ++e) {
                mvd::TElementPtr element = mvd::NewElement();
                mvd::SetElementKind(element.get(), 20 + e);
                mvd::SetElementPosition(element.get(), e * 16);
                bar->Elements.Add(std::move(element));
            }
        }
        work.ConceptSystemDef.Staves.Add(mvd::CreateNewVoiceStaff(work.VoiceList.Count() - 1));
        written += 100 * (8 * 28 + 120);
    }
}

void BM_StartUpWithoutWork(benchmark::State& state)
{
    mvd::bench::BenchApp();
    mvd::TMessageService::Instance().SetScript([](const mvd::TMessageRecord&) { return mvd::TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-start";
    const mvd::TStartOptions options = mvd::bench::FreshUserTree(root);
    for (auto _ : state) {
        mvd::Tgrundwindow window(options);
        window.show();
        QCoreApplication::processEvents();
        window.FormClose();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_StartUpWithoutWork)->Unit(benchmark::kMillisecond);

// The window's first start-up in a process draws the image list at both
// sizes; later windows find it drawn.
void BM_ImageListDrawnAtStartUp(benchmark::State& state)
{
    mvd::bench::BenchApp();
    for (auto _ : state) {
        mvd::TActionImages images;
        images.DrawAtStartUp();
        benchmark::DoNotOptimize(images.Count());
    }
}
BENCHMARK(BM_ImageListDrawnAtStartUp)->Unit(benchmark::kMillisecond);

void BM_StartUpWithOneMegabyteWork(benchmark::State& state)
{
    mvd::bench::BenchApp();
    mvd::TMessageService::Instance().SetScript([](const mvd::TMessageRecord&) { return mvd::TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-start-work";
    mvd::TStartOptions options = mvd::bench::FreshUserTree(root);
    fs::create_directories(root / "docs");
    const std::string path = (root / "docs" / "gross.mvd").string();
    BuildWork(1 << 20);
    mvd::SaveWork(path, true, false);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
    options.Arguments = { path };
    for (auto _ : state) {
        mvd::Tgrundwindow window(options);
        window.show();
        QCoreApplication::processEvents();
        window.FormClose();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_StartUpWithOneMegabyteWork)->Unit(benchmark::kMillisecond);

void BM_RescueImageRefresh(benchmark::State& state)
{
    mvd::bench::BenchApp();
    mvd::TMessageService::Instance().SetScript([](const mvd::TMessageRecord&) { return mvd::TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-rescue";
    const mvd::TStartOptions options = mvd::bench::FreshUserTree(root);
    mvd::Tgrundwindow window(options);
    window.show();
    BuildWork(static_cast<size_t>(state.range(0)) << 20);
    mvd::TBar* bar = mvd::CurrentWork().VoiceList[0]->Bars[0];
    int flip = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // A different work each time, so every refresh takes a new image.
        mvd::SetElementPosition(bar->Elements[0], (++flip % 2) * 8);
        window.RefreshRescueImage();
        bytes = mvd::RescueImage() ? mvd::RescueImage()->size() : 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    window.FormClose();
    fs::remove_all(root);
}
BENCHMARK(BM_RescueImageRefresh)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A tick on a work that has not changed since its image: the change test
// alone.
void BM_RescueImageTickUnchanged(benchmark::State& state)
{
    mvd::bench::BenchApp();
    mvd::TMessageService::Instance().SetScript([](const mvd::TMessageRecord&) { return mvd::TAnswer::No; });
    const fs::path root = fs::temp_directory_path() / "mvd-bench-tick";
    const mvd::TStartOptions options = mvd::bench::FreshUserTree(root);
    mvd::Tgrundwindow window(options);
    window.show();
    BuildWork(static_cast<size_t>(state.range(0)) << 20);
    window.RefreshRescueImage();
    const size_t bytes = mvd::RescueImage() ? mvd::RescueImage()->size() : 0;
    for (auto _ : state)
        window.RefreshRescueImage();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    window.FormClose();
    fs::remove_all(root);
}
BENCHMARK(BM_RescueImageTickUnchanged)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
