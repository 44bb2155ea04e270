// One layout page composed and drawn: a work of 20 voices built in code, all
// voices on one sheet of close staves so that a page holds one full
// 20-staff system, four bars a line, zoom 100 %. The page in the middle of
// 200 bars and the last page of 2000 bars should cost the same: composing a
// page walks the layout's items, never the work.
#include "ConceptRender.h"
#include "Layout.h"
#include "MusicFont.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"

#include "ViewWorks.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace mvd;

constexpr int Voices = 20;
constexpr int BarsPerLine = 4;
constexpr int StaffDistance = 300; // tenths of a point

// Wraps a payload in a new layout item of the given kind.
std::unique_ptr<TLayoutItem> NewItem(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// One fixture per benchmark run. The active-work scope is declared after the work because members
// are initialised in declaration order.
struct TPageBench {
    TWork work;
    TActiveWorkScope scope { work };
    TScoreViewContext view;
    QImage page;
    int target = 0;

    explicit TPageBench(int bars, bool lastPage)
    {
        test::BuildLargeWork(work, Voices, bars);
        // Every staff gets the same close distance.
        for (int i = 0; i < work.ConceptSystemDef.Staves.Count(); ++i)
            work.ConceptSystemDef.Staves[i]->Distance = StaffDistance;
        work.ConceptSystemDef.DistanceAbove = 550;
        TLayout& layout = *work.LayoutList.Add(std::make_unique<TLayout>());
        layout.ZoomPercent = 100;
        TPageSetup setup;
        setup.PageHeight = 842;
        setup.PageWidth = 595;
        setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 40;
        setup.FirstPage = 1;
        // The item order is page setup, permanent indent, the sheet with id 1, then one line per
        // four bars, with a page break before each line after the first.
        layout.Items.Add(NewItem(ItemPageSetup, setup));
        TIndentItem indent;
        indent.Permanent = 1;
        layout.Items.Add(NewItem(ItemIndent, indent));
        auto sheet = CreateItemSystemDef();
        AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
        sheet->Id = 1;
        layout.Items.Add(NewItem(ItemSheetUse, std::move(sheet)));
        // 200 bars give 50 lines and 49 breaks, which is 102 items. 2000 bars give 1002 items.
        for (int b = 0; b < bars; b += BarsPerLine) {
            if (b > 0)
                layout.Items.Add(NewItem(ItemPageBreak, TPageBreakItem {}));
            TSystemLine line;
            // When the bar count is not a multiple of four, the last line is shorter.
            for (int k = b; k < b + BarsPerLine && k < bars; ++k) {
                TBarEntry entry;
                entry.SheetId = 1;
                entry.Bar = static_cast<int16_t>(k);
                line.BarEntries.push_back(entry);
            }
            line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
            layout.Items.Add(NewItem(ItemSystemLine, std::move(line)));
        }
        target = lastPage ? layout.Items.Count() - 1 : layout.Items.Count() / 2;
        Cursor = TCursorState {};
        Cursor.CurrentLayout = 0;
        SetToolColours();
        InitScoreView(view, nullptr);
        ViewState.PageViewMarginX = ViewState.PageViewMarginY = 0;
        view.ZoomNum = 50;
        view.ZoomDen = 250;
        page = QImage(952, 1347, QImage::Format_RGB32);
    }
    // The view is released and the global cursor is reset, so the next benchmark starts from a
    // default cursor.
    ~TPageBench()
    {
        DoneScoreView(view);
        Cursor = TCursorState {};
    }

    void ComposeAndDraw()
    {
        // Set before each composition so every iteration composes around the same layout item.
        Cursor.aktzeile = target;
        int32_t width = 0;
        int32_t height = 0;
        // Fills width and height, which then bound the drawing rectangle.
        BuildPageSystems(view, width, height);
        // Cleared so each iteration draws onto a white page.
        page.fill(Qt::white);
        QPainter painter(&page);
        TCanvas canvas(painter);
        TDrawContext c;
        InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
        BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
        int progress = 0;
        // The rendering flag is set only around DrawPage.
        ViewState.RenderingOutput = true;
        DrawPage(view, c, QRect(0, 0, width, height), ViewState.CurrentPage, progress, 1);
        ViewState.RenderingOutput = false;
        EndScoreDraw(c);
    }
};

void BM_ComposeAndDrawPage(benchmark::State& state)
{
    TPageBench b(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        b.ComposeAndDraw();
    // The number of page systems left by the last iteration.
    state.counters["systems"] = static_cast<double>(b.view.PageSystems.size());
}
// The middle page of 200 bars against the last page of 2000 bars.
BENCHMARK(BM_ComposeAndDrawPage)->Args({ 200, 0 })->Args({ 2000, 1 })->Unit(benchmark::kMillisecond);

void BM_ComposePage(benchmark::State& state)
{
    // Always the last page, and only the composition is timed, without drawing.
    TPageBench b(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        Cursor.aktzeile = b.target;
        int32_t width = 0;
        int32_t height = 0;
        BuildPageSystems(b.view, width, height);
    }
}
BENCHMARK(BM_ComposePage)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
