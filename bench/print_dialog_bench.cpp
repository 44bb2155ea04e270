// The print dialog shown on a work of 50 layouts of 200 pages each (the
// layout list counts every layout's pages: one pass over their items) and
// the status line of a queue holding 1000 jobs.
#include "../testsupport/PageLayouts.h"

#include "DruckenDlg.h"
#include "PrinterService.h"
#include "PrinterStatus.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

void PrepareWork()
{
    static bool built = false;
    if (built)
        return;
    for (int i = 0; i < 50; ++i)
        test::AddPageLayout(CurrentWork(), "Layout " + std::to_string(i), 200);
    auto fake = std::make_unique<TFakePrinterService>();
    fake->Queues = { "Buero" };
    fake->Default = "Buero";
    SetPrinterService(std::move(fake));
    built = true;
}

void BM_ShowPrintDialog(benchmark::State& state)
{
    PrepareWork();
    for (auto _ : state) {
        TDruckenDlg dialog;
        dialog.FormShow();
        benchmark::DoNotOptimize(&dialog);
    }
}

void BM_QueueStatusOfAThousandJobs(benchmark::State& state)
{
    TPrintJobListing listing;
    for (int i = 0; i < MaxListedJobs; ++i)
        listing.Jobs.push_back({ "Auftrag " + std::to_string(i), JobPending, "" });
    for (auto _ : state)
        benchmark::DoNotOptimize(QueueStatusText(listing));
}

} // namespace

BENCHMARK(BM_ShowPrintDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueStatusOfAThousandJobs)->Unit(benchmark::kMicrosecond);
