// Line and page breaking at scale. A work of 200 voices x 500 bars built in
// code; a layout over the first N bars of every voice (one sheet of 200
// staves) for the upkeep of its lines and its page breaks, and a work of 20
// voices x 200 bars for making a layout of all its bars. Measuring lines
// reads the fonts, so the entry is the one of the drawing benchmarks.
#include "Bar.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutBarUpkeep.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "ProcessState.h"
#include "ViewSwitching.h"
#include "Voice.h"
#include "Work.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using namespace mvd;

TPageSetup A4()
{
    TPageSetup setup;
    setup.PageHeight = 842;
    setup.PageWidth = 595;
    setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 57;
    setup.FirstPage = 1;
    return setup;
}

// A layout as "Layout erstellen..." makes one: page set-up, a copy of the
// concept sheet as sheet 1, and the lines of bars 1 to `bars`.
void MakeLayout(TWork& work, int bars)
{
    auto layout = std::make_unique<TLayout>();
    auto setup = std::make_unique<TLayoutItem>();
    setup->Kind = ItemPageSetup;
    setup->Payload = A4();
    layout->Items.Add(std::move(setup));
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
    sheet->Id = 1;
    auto use = std::make_unique<TLayoutItem>();
    use->Kind = ItemSheetUse;
    use->Payload = std::move(sheet);
    layout->Items.Add(std::move(use));
    work.LayoutList.Add(std::move(layout));

    TSheetAssignment request;
    request.FromBar = 1;
    request.ToBar = bars;
    request.SheetId = 1;
    request.Density = 120;
    request.Placement = 4;
    Cursor.aktzeile = 0;
    AssignLayoutSheet(request, work.LayoutList[work.LayoutList.Count() - 1]->Items);
}

struct TLargeWork {
    TWork work;
    TActiveWorkScope scope { work };
    std::map<int, int> layoutOfBars;

    TLargeWork() { test::BuildLargeWork(work, 200, 500); }

    TLayout& Layout(int bars)
    {
        auto [it, added] = layoutOfBars.try_emplace(bars, work.LayoutList.Count());
        if (added)
            MakeLayout(work, bars);
        return *work.LayoutList[it->second];
    }
};

TLargeWork& Large()
{
    static TLargeWork* large = new TLargeWork();
    return *large;
}

int BarEntries(const TLayout& layout)
{
    int n = 0;
    for (const auto& item : layout.Items)
        if (const TSystemLine* line = item->As<TSystemLine>())
            n += static_cast<int>(line->BarEntries.size());
    return n;
}

// The upkeep after an edit: every bar entry measured over its 200 staves.
void BM_UpdateSystemLines(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayout& layout = large.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state)
        UpdateSystemLines(layout);
    state.counters["entries"] = BarEntries(layout);
    state.counters["items"] = layout.Items.Count();
    state.SetComplexityN(BarEntries(layout));
}
BENCHMARK(BM_UpdateSystemLines)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// Choosing a layout's tab and going back: the layout's lines brought up to
// date (after the first time nothing has changed, so nothing is measured),
// its cursor restored, the concept cursor restored.
void BM_SwitchScoreView(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    large.Layout(static_cast<int>(state.range(0)));
    const int index = large.layoutOfBars[static_cast<int>(state.range(0))];
    for (auto _ : state) {
        SwitchScoreView(index);
        SwitchScoreView(-1);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SwitchScoreView)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// For comparison, the switch as it was when every showing measured every
// line of the layout: the lines brought up to date in full first.
void BM_SwitchScoreViewMeasuringEveryLine(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayout& layout = large.Layout(static_cast<int>(state.range(0)));
    const int index = large.layoutOfBars[static_cast<int>(state.range(0))];
    for (auto _ : state) {
        UpdateSystemLines(layout);
        SwitchScoreView(index);
        SwitchScoreView(-1);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SwitchScoreViewMeasuringEveryLine)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// The same after one edit each time: a note's width in the middle bar of
// the first voice changed back and forth, so that the lines of that bar
// are measured again at every showing.
void BM_SwitchScoreViewAfterEdit(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    const int bars = static_cast<int>(state.range(0));
    large.Layout(bars);
    const int index = large.layoutOfBars[bars];
    TScoreElement* note = large.work.VoiceList[0]->Bars[bars / 2]->Elements[0];
    const int width = GetRelativeWidth(note);
    for (auto _ : state) {
        SetRelativeWidth(note, GetRelativeWidth(note) == width ? width + 1 : width);
        SwitchScoreView(index);
        SwitchScoreView(-1);
    }
    SetRelativeWidth(note, width);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SwitchScoreViewAfterEdit)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// Showing the layout, moving a bar between its first two lines there as
// Ctrl+Enter and Shift+Enter do (in turn), and going back: the next showing
// measures none of the lines the move left alone.
void BM_SwitchScoreViewAfterMove(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    const int bars = static_cast<int>(state.range(0));
    TLayout& layout = large.Layout(bars);
    const int index = large.layoutOfBars[bars];
    int line = 0;
    while (line < layout.Items.Count() && !layout.Items[line]->As<TSystemLine>())
        ++line;
    bool push = true;
    for (auto _ : state) {
        SwitchScoreView(index);
        Cursor.aktzeile = line;
        if (push)
            PushBarToNextLine(layout.Items, line);
        else
            PullBarFromNextLine(layout.Items, line);
        ComputePageBreaks(layout.Items, Cursor.aktzeile);
        UpdateSystemLinesAfterMove(layout, line);
        SwitchScoreView(-1);
        push = !push;
    }
    if (!push) {
        PullBarFromNextLine(layout.Items, line);
        ComputePageBreaks(layout.Items, Cursor.aktzeile);
        UpdateSystemLinesAfterMove(layout, line);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SwitchScoreViewAfterMove)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// A bar inserted into the first voice of a layout that adds new bars, with
// the lines brought up to date and refilled, then removed again.
void BM_InsertBarInLayout(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayout& layout = large.Layout(static_cast<int>(state.range(0)));
    const int index = large.layoutOfBars[static_cast<int>(state.range(0))];
    InstallLineBreakingHooks();
    layout.Bytes417[1] = 1;
    const int bar = static_cast<int>(state.range(0)) / 2;
    for (auto _ : state) {
        InsertBarInLayout(index, 0, bar);
        RemoveBarFromLayouts(0, bar);
    }
    layout.Bytes417[1] = 0;
    ResetHooks();
    state.SetComplexityN(BarEntries(layout));
}
BENCHMARK(BM_InsertBarInLayout)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// Page breaks over the lines of a 200-staff sheet, whose systems the new
// layout split into ten staff groups of a page each.
void BM_ComputePageBreaks(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayout& layout = large.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int32_t index = 0;
        ComputePageBreaks(layout.Items, index);
        benchmark::DoNotOptimize(index);
    }
    state.counters["items"] = layout.Items.Count();
    state.SetComplexityN(layout.Items.Count());
}
BENCHMARK(BM_ComputePageBreaks)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->Complexity();

// A new layout of the first N bars of the 200-staff work, as "Layout
// erstellen..." makes it: bars measured, lines filled and balanced, staves
// that rest through a system left out, tall systems fitted, pages broken.
void BM_NewLayoutOfTheWholeWork(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayoutList& layouts = large.work.LayoutList;
    for (auto _ : state) {
        MakeLayout(large.work, static_cast<int>(state.range(0)));
        state.PauseTiming();
        state.counters["pages"] = CountPages(layouts[layouts.Count() - 1]->Items);
        layouts.Delete(layouts.Count() - 1);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NewLayoutOfTheWholeWork)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// One Ctrl+Enter and one Shift+Enter on the first line of the layout: the
// bar moved, the pages broken anew, the lines brought up to date, as the
// two commands do it.
void BM_PushAndPullBar(benchmark::State& state)
{
    TLargeWork& large = Large();
    TActiveWorkScope scope(large.work);
    TLayout& layout = large.Layout(static_cast<int>(state.range(0)));
    int line = 0;
    while (line < layout.Items.Count() && !layout.Items[line]->As<TSystemLine>())
        ++line;
    for (auto _ : state) {
        Cursor.aktzeile = line;
        PushBarToNextLine(layout.Items, Cursor.aktzeile);
        ComputePageBreaks(layout.Items, Cursor.aktzeile);
        UpdateSystemLinesAfterMove(layout, Cursor.aktzeile);
        PullBarFromNextLine(layout.Items, Cursor.aktzeile);
        ComputePageBreaks(layout.Items, Cursor.aktzeile);
        UpdateSystemLinesAfterMove(layout, Cursor.aktzeile);
    }
    state.counters["items"] = layout.Items.Count();
    state.SetComplexityN(BarEntries(layout));
}
BENCHMARK(BM_PushAndPullBar)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// A new layout of all bars of 20 voices x 200 bars: lines filled by
// density, balanced, page breaks computed.
void BM_AssignLayoutSheet(benchmark::State& state)
{
    TWork work;
    TActiveWorkScope scope(work);
    test::BuildLargeWork(work, 20, 200);
    for (auto _ : state) {
        MakeLayout(work, 200);
        state.PauseTiming();
        work.LayoutList.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AssignLayoutSheet)->Unit(benchmark::kMillisecond);

// A layout of `bars` bars in lines of six, refilled at a density that fits
// about four: every line passes bars on to the next, so the bars handed on
// pile up from line to line. The lines are rebuilt outside the measured time.
void BM_RefillLinesThatAreAllTooFull(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    constexpr int BarsPerLine = 6;
    TWork work;
    TActiveWorkScope scope(work);
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int b = 0; b < bars; ++b)
        ClearBar(voice->Bars.Add(CreateBar()));
    TLayoutItemList items;
    auto build = [&] {
        items.Clear();
        auto setup = std::make_unique<TLayoutItem>();
        setup->Kind = ItemPageSetup;
        setup->Payload = A4();
        items.Add(std::move(setup));
        auto sheet = CreateItemSystemDef();
        sheet->Id = 1;
        auto staff = std::make_unique<TStaffEntry>();
        staff->Voice = 0;
        sheet->Staves.Add(std::move(staff));
        sheet->StaffCount = 1;
        auto use = std::make_unique<TLayoutItem>();
        use->Kind = ItemSheetUse;
        use->Payload = std::move(sheet);
        items.Add(std::move(use));
        for (int first = 0; first < bars; first += BarsPerLine) {
            TSystemLine line;
            for (int b = first; b < std::min(bars, first + BarsPerLine); ++b) {
                TBarEntry e;
                e.SheetId = 1;
                e.Bar = static_cast<int16_t>(b);
                e.NaturalWidth = static_cast<uint16_t>(40 + b * 37 % 50);
                e.Values.emplace();
                line.BarEntries.push_back(std::move(e));
            }
            line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
            auto item = std::make_unique<TLayoutItem>();
            item->Kind = ItemSystemLine;
            item->Payload = std::move(line);
            items.Add(std::move(item));
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        build();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FillSystemLines(items, 0, 120, 0, 0));
    }
    state.counters["items"] = items.Count();
    state.SetComplexityN(bars);
}
BENCHMARK(BM_RefillLinesThatAreAllTooFull)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Page breaks of that layout.
void BM_ComputePageBreaksSmall(benchmark::State& state)
{
    TWork work;
    TActiveWorkScope scope(work);
    test::BuildLargeWork(work, 20, 200);
    MakeLayout(work, 200);
    TLayout& layout = *work.LayoutList[0];
    for (auto _ : state) {
        int32_t index = 0;
        ComputePageBreaks(layout.Items, index);
        benchmark::DoNotOptimize(index);
    }
    state.counters["items"] = layout.Items.Count();
}
BENCHMARK(BM_ComputePageBreaksSmall)->Unit(benchmark::kMicrosecond);

} // namespace
