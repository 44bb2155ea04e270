// A mouse press on a layout page and on the concept line of a large work:
// 200 voices on one sheet, four bars a line. The press finds the item, the
// staff and the element under the point and moves the cursor there; it
// reads the columns of the system pressed, never the work, so 50 and 500
// bars cost the same.
#include "ConceptRender.h"
#include "HitTests.h"
#include "Layout.h"
#include "MusicFont.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreMouse.h"
#include "ScoreView.h"
#include "ViewState.h"

#include "PageLayouts.h"
#include "ViewWorks.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace mvd;

// Sets the number of staves on the one sheet; the press below aims at staff Voices / 2, which is
// staff 100.
constexpr int Voices = 200;
constexpr int BarsPerLine = 4;
// Every staff of the concept system gets this distance, and the press height is derived from it:
// 100 * 150 * 4 / 5 gives 12000 before the zoom.
constexpr int StaffDistance = 150; // tenths of a point

struct TMouseBench {
    TWork work;
    // Members are built in declaration order, so the work exists before this scope makes it the
    // active work, and the scope ends before the work is destroyed.
    TActiveWorkScope scope { work };
    TScoreViewContext view;
    int target = 0;
    int32_t pressX = 0;
    int32_t pressY = 0;

    TMouseBench(int bars, bool page)
    {
        test::BuildLargeWork(work, Voices, bars);
        for (int i = 0; i < work.ConceptSystemDef.Staves.Count(); ++i)
            work.ConceptSystemDef.Staves[i]->Distance = StaffDistance;
        TLayout& layout = *work.LayoutList.Add(std::make_unique<TLayout>());
        layout.ZoomPercent = 100;
        TPageSetup setup;
        setup.PageHeight = 4000;
        setup.PageWidth = 595;
        setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 40;
        setup.FirstPage = 1;
        test::AddLayoutItem(layout, ItemPageSetup, setup);
        auto sheet = CreateItemSystemDef();
        AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
        sheet->Id = 1;
        test::AddLayoutItem(layout, ItemSheetUse, std::move(sheet));
        // Each line takes up to four bars, and every line after the first starts after a page
        // break; with 50 bars this gives 13 lines, the last holding only bars 48 and 49.
        for (int b = 0; b < bars; b += BarsPerLine) {
            if (b > 0)
                test::AddLayoutItem(layout, ItemPageBreak, TPageBreakItem {});
            TSystemLine line;
            for (int k = b; k < b + BarsPerLine && k < bars; ++k) {
                TBarEntry entry;
                entry.SheetId = 1;
                entry.Bar = static_cast<int16_t>(k);
                line.BarEntries.push_back(entry);
            }
            line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
            test::AddLayoutItem(layout, ItemSystemLine, std::move(line));
        }
        // The last item added is the last system line, and the cursor's line is set to it.
        target = layout.Items.Count() - 1;
        Cursor = TCursorState {};
        // A CurrentLayout of 0 selects the layout just built, so the press lands on its page; -1
        // sends it to the concept line.
        Cursor.CurrentLayout = page ? 0 : -1;
        Cursor.aktzeile = target;
        SetToolColours();
        InitScoreView(view, nullptr);
        QImage image(1200, 1200, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        TDrawContext c;
        // Both branches lay out and paint the view before its bar columns and its system top are
        // read below.
        if (page) {
            int32_t width = 0;
            int32_t height = 0;
            LayoutPageView(view, 1200, width, height);
            InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
            PaintScoreWindow(view, c, QRect(0, 0, 1200, 1200));
        } else {
            LayoutConceptView(view, 1200, 1200);
            InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
            PaintScoreWindow(view, c, QRect(0, 0, 1200, 1200));
        }
        // The middle staff of the second bar shown, in device pixels.
        const TBarColumn* column = view.BarColumns.At(1) ? view.BarColumns.At(1) : view.BarColumns.First();
        // The concept line is measured from 0; the page is measured from the top of the cursor's
        // system.
        const int32_t top = page ? view.CursorSystemTop : 0;
        const int32_t x = column ? column->X + 40 : 0;
        const int32_t y = top + (Voices / 2) * StaffDistance * 4 / 5;
        // Integer division scales the point by ZoomNum / ZoomDen and truncates toward zero.
        pressX = x * view.ZoomNum / view.ZoomDen;
        pressY = y * view.ZoomNum / view.ZoomDen;
    }
    ~TMouseBench()
    {
        DoneScoreView(view);
        // The global cursor is reset so that a later case starts from a blank state.
        Cursor = TCursorState {};
    }

    // The press and the drag finish use the same point, so every iteration is a click without
    // movement.
    void Press()
    {
        ScoreMouseDown(view, pressX, pressY, MouseLeftButton);
        FinishScoreDrag(view, pressX, pressY, 0);
    }
};

void BM_PressOnPage(benchmark::State& state)
{
    TMouseBench b(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        b.Press();
    // The staff of the last hit shows whether the press reached the intended middle staff.
    state.counters["staff"] = ScoreHit.StaffIndex;
}
BENCHMARK(BM_PressOnPage)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_PressOnConceptLine(benchmark::State& state)
{
    TMouseBench b(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        b.Press();
    state.counters["staff"] = ScoreHit.StaffIndex;
}
BENCHMARK(BM_PressOnConceptLine)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
