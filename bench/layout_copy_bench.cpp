// Copying a layout and creating one "wie Layout" from it, in a work of 200
// voices x 500 bars in three movements: the layout shows 20 staves over
// the first 200 bars. The copy writes and reads the item list back; the
// creation turns the copy into a template (one placeholder per movement),
// brings each movement's bars in, refills the lines and breaks the pages.
#include "LayoutManagement.h"
#include "LayoutOpeners.h"
#include "LineBreaking.h"
#include "ProcessState.h"

#include "ViewWorks.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int Staves = 20;
constexpr int LayoutBars = 200;

struct TCopyWork {
    TWork work;
    TActiveWorkScope scope { work };
    TLayout* source = nullptr;

    TCopyWork()
    {
        test::BuildLargeWork(work, Voices, Bars);
        // Movements start at bars 70 and 140 of every voice.
        for (int v = 0; v < Voices; ++v)
            for (int b : { 70, 140 })
                work.VoiceList[v]->Bars[b]->Header.SectionFlags = 1;
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "Chor";
        TPageSetup page;
        page.PageHeight = 842;
        page.PageWidth = 595;
        page.TopMargin = page.BottomMargin = page.LeftMargin = page.RightMargin = 57;
        page.FirstPage = 1;
        auto setup = std::make_unique<TLayoutItem>();
        setup->Kind = ItemPageSetup;
        setup->Payload = page;
        layout->Items.Add(std::move(setup));
        auto sheet = CreateItemSystemDef();
        InitSystemDefDefaults(sheet.get());
        sheet->Id = 1;
        for (int v = 0; v < Staves; ++v) {
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, v);
            sheet->Staves.Add(std::move(staff));
        }
        auto use = std::make_unique<TLayoutItem>();
        use->Kind = ItemSheetUse;
        use->Payload = std::move(sheet);
        layout->Items.Add(std::move(use));
        source = work.LayoutList.Add(std::move(layout));
        TSheetAssignment request;
        request.FromBar = 1;
        request.ToBar = LayoutBars;
        request.SheetId = 1;
        request.Density = 120;
        request.Placement = 4;
        Cursor.aktzeile = 0;
        AssignLayoutSheet(request, source->Items);
    }
};

TCopyWork& Work()
{
    static TCopyWork* work = new TCopyWork();
    return *work;
}

void BM_CopyLayout(benchmark::State& state)
{
    TCopyWork& w = Work();
    TActiveWorkScope scope(w.work);
    for (auto _ : state) {
        std::unique_ptr<TLayout> copy = CopyLayout(*w.source, *w.source);
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["items"] = w.source->Items.Count();
}
BENCHMARK(BM_CopyLayout)->Unit(benchmark::kMillisecond);

void BM_CreateLikeLayout(benchmark::State& state)
{
    TCopyWork& w = Work();
    TActiveWorkScope scope(w.work);
    int items = 0;
    for (auto _ : state) {
        std::unique_ptr<TLayout> made = CopyLayout(*w.source, *w.source);
        InstantiateLayoutTemplate(*made, true);
        items = made->Items.Count();
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_CreateLikeLayout)->Unit(benchmark::kMillisecond);

} // namespace
