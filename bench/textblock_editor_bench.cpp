// The text-block editor on a block near the 64 KiB a block can hold: the
// document read and its formats looked up in the style table when the
// editor opens, and bold applied over the whole text. Each run of one
// format is looked up once; the table grows with the distinct formats, so
// a block of n runs in n formats costs n x n comparisons at worst.
#include "RichEditForm.h"
#include "RichTextStyles.h"

#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace mvd;

// n runs, each in its own size when distinct is set, else all alike.
std::vector<uint8_t> Runs(int n, bool distinct)
{
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < n; ++i)
        rtf += "{\\f0\\fs" + std::to_string(distinct ? 8 + i % 2000 : 20) + " Lauf " + std::to_string(i) + "}";
    rtf += "\\par}";
    return std::vector<uint8_t>(rtf.begin(), rtf.end());
}

void BM_OpenEditor(benchmark::State& state)
{
    const std::vector<uint8_t> document = Runs(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        Tricheditform form;
        form.SetDocument(document);
        form.FormShow();
        benchmark::DoNotOptimize(form.DocumentBytes());
    }
    state.SetComplexityN(state.range(0));
}

void BM_BoldOverEverything(benchmark::State& state)
{
    const std::vector<uint8_t> document = Runs(static_cast<int>(state.range(0)), true);
    Tricheditform form;
    form.SetDocument(document);
    form.FormShow();
    form.rve->selectAll();
    TTextControls controls;
    for (auto _ : state) {
        controls.Bold = !controls.Bold;
        form.ApplyTextCommand(TextBold, controls);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_OpenEditor)->Args({ 100, 0 })->Args({ 2000, 0 })->Args({ 100, 1 })->Args({ 2000, 1 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoldOverEverything)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
