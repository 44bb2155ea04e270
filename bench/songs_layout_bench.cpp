// New layouts of the real scores of the test data (the files named
// .musicxml among the samples), opened as the program opens them: the time
// to make the layout with the built-in note widths, and its pages and
// systems as counters, the systems of each page in the label.
#include "Layout.h"
#include "LayoutRender.h"
#include "PageBreaking.h"
#include "TestData.h"
#include "ToolInput.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace mvd;

void BM_NewLayoutOfScore(benchmark::State& state, const std::string& path)
{
    if (!OpenToolInput(path)) {
        state.SkipWithError("cannot open the score");
        return;
    }
    int pages = 0;
    int systems = 0;
    std::string perPage;
    for (auto _ : state) {
        const int index = AppendNewLayout();
        const TLayoutItemList& items = LayoutList()[index]->Items;
        state.PauseTiming();
        pages = CountPages(items);
        // Systems page by page, as "3 2 2".
        std::vector<int> counts(1, 0);
        for (const auto& item : items) {
            if (item->As<TPageBreakItem>())
                counts.push_back(0);
            else if (item->As<TSystemLine>())
                ++counts.back();
        }
        systems = 0;
        perPage.clear();
        for (int n : counts) {
            systems += n;
            perPage += (perPage.empty() ? "" : " ") + std::to_string(n);
        }
        LayoutList().Delete(index);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["systems"] = systems;
    state.SetLabel("systems per page " + perPage);
    CloseToolWork();
}

const bool Registered = [] {
    const std::filesystem::path samples = mvd::test::TestDataDir() / "musicxml" / "samples";
    std::vector<std::filesystem::path> scores;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(samples, error))
        if (entry.path().extension() == ".musicxml")
            scores.push_back(entry.path());
    std::sort(scores.begin(), scores.end());
    for (const auto& score : scores)
        benchmark::RegisterBenchmark(("BM_NewLayoutOfScore/" + score.stem().string()).c_str(), BM_NewLayoutOfScore,
            score.string())
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
