// Page output by phase on the benchmark score (22 staves, eleven pages): one
// page composed and drawn into a PDF, the metafile of one page, and the
// clipboard's PNG flavour of one page.
#include "PrintWork.h"

#include "MusicFont.h"
#include "PageOutput.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct TPrintFixture {
    TPrintFixture()
        : scope(work)
    {
        mvd::bench::BuildPrintWork(work);
        mvd::Cursor.CurrentLayout = mvd::Cursor.LastLayout = 0;
        mvd::InitScoreView(view, nullptr);
    }
    ~TPrintFixture() { mvd::DoneScoreView(view); }
    mvd::TWork work;
    mvd::TActiveWorkScope scope;
    mvd::TScoreViewContext view;
};

void BM_PdfPage(benchmark::State& state)
{
    TPrintFixture f;
    QTemporaryDir dir;
    mvd::PdfPrinter().FileName = dir.filePath(QStringLiteral("seite.pdf"));
    mvd::TPrintRequest request = mvd::PrintDialogDefaults();
    request.FromPage = request.ToPage = 6;
    for (auto _ : state)
        benchmark::DoNotOptimize(mvd::PrintPages(f.view, request, 1));
}
BENCHMARK(BM_PdfPage)->Unit(benchmark::kMillisecond);

void BM_EmfPage(benchmark::State& state)
{
    TPrintFixture f;
    std::string problem;
    for (auto _ : state)
        benchmark::DoNotOptimize(mvd::PageMetafile(f.view, 6, problem));
}
BENCHMARK(BM_EmfPage)->Unit(benchmark::kMillisecond);

void BM_PngFlavour(benchmark::State& state)
{
    TPrintFixture f;
    std::string problem;
    for (auto _ : state)
        benchmark::DoNotOptimize(mvd::PagePng(f.view, 6, problem));
}
BENCHMARK(BM_PngFlavour)->Unit(benchmark::kMillisecond);

} // namespace
