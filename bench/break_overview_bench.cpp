// The break overview is rebuilt after every click: its elements built from
// a layout of 200 voices x 500 bars broken into about 120 lines with page
// breaks, a full paint of its paint box, and one command (a bar pushed to
// the next line) with its page-break computation and the rebuild.
#include "BreakOverview.h"
#include "Layout.h"
#include "SystemDef.h"
#include "UmbruchuebersichtForm.h"
#include "Voice.h"
#include "Work.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;

std::unique_ptr<TLayoutItem> Item(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// The work's voices with empty bars, every 50th bar starting a movement and
// every 10th closed by a double barline; the layout: one sheet of all
// voices, lines of 4 or 5 bars (one of them a multi-bar rest every 20
// lines), a manual page break after every sixth line.
TLayout& LargeLayout()
{
    static TLayout* layout = [] {
        TWork& work = CurrentWork();
        for (int v = 0; v < Voices; ++v) {
            TVoice* voice = work.VoiceList.Add(CreateVoice());
            for (int b = 0; b < Bars; ++b) {
                TBar* bar = voice->Bars.Add(CreateBar());
                ClearBar(bar);
                bar->Header.SectionFlags = b % 50 == 0 ? 1 : 0;
                bar->Header.EndBarline = b % 10 == 9 ? 2 : 0;
                bar->Header.BarNumber = b + 1;
            }
        }
        auto made = std::make_unique<TLayout>();
        made->LayoutName = "Partitur";
        auto sheet = CreateItemSystemDef();
        InitSystemDefDefaults(sheet.get());
        sheet->Id = 1;
        for (int v = 0; v < Voices; ++v) {
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, v);
            sheet->Staves.Add(std::move(staff));
        }
        made->Items.Add(Item(ItemSheetUse, std::move(sheet)));
        int bar = 0;
        for (int line = 0; bar < Bars; ++line) {
            TSystemLine l;
            const int count = line % 3 == 0 ? 5 : 4;
            for (int k = 0; k < count && bar < Bars; ++k, ++bar) {
                TBarEntry entry;
                entry.SheetId = 1;
                entry.Bar = static_cast<int16_t>(bar);
                entry.NaturalWidth = static_cast<uint16_t>(28 + bar % 20);
                entry.BarsCovered = line % 20 == 0 && k == 1 ? 8 : 0;
                l.BarEntries.push_back(entry);
            }
            l.BarEntryCount = static_cast<int32_t>(l.BarEntries.size());
            made->Items.Add(Item(ItemSystemLine, std::move(l)));
            if (line % 6 == 5)
                made->Items.Add(Item(ItemPageBreak, TPageBreakItem { 1, 0, 0 }));
        }
        return work.LayoutList.Add(std::move(made));
    }();
    return *layout;
}

void BM_BuildBreakOverview(benchmark::State& state)
{
    TLayout& layout = LargeLayout();
    TOverviewOptions options;
    options.OutlineMarks = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildBreakOverview(layout.Items, options, OverviewLayoutMode));
    state.counters["elements"] = static_cast<double>(BuildBreakOverview(layout.Items, options, 0).Elements.size());
}

void BM_BuildAndPaint(benchmark::State& state)
{
    TLayout& layout = LargeLayout();
    TUmbruchuebersichtForm form(layout.Items, OverviewLayoutMode);
    form.FormShow();
    QImage image(form.uebersichtPaintBox->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        form.BuildBreakOverview();
        form.uebersichtPaintBox->render(&image);
    }
    state.counters["height"] = form.uebersichtPaintBox->height();
}

// What a click costs on screen: the rebuild and a paint of the scroll
// area's visible part (the form's 380 pixels of height).
void BM_BuildAndPaintVisible(benchmark::State& state)
{
    TLayout& layout = LargeLayout();
    TUmbruchuebersichtForm form(layout.Items, OverviewLayoutMode);
    form.FormShow();
    const QRect visible(0, 1000, form.uebersichtPaintBox->width(), 380);
    QImage image(visible.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        form.BuildBreakOverview();
        form.uebersichtPaintBox->render(&image, QPoint(), QRegion(visible));
    }
}

int NextLineAfter(const TLayoutItemList& items, int i)
{
    for (int j = i + 1; j < items.Count(); ++j)
        if (items[j]->As<TSystemLine>())
            return j;
    return -1;
}

void BM_PushBarAndRebuild(benchmark::State& state)
{
    TLayout& layout = LargeLayout();
    TBreakOverview overview(layout.Items, OverviewLayoutMode);
    // The page breaks as the commands leave them: a system of 200 staves
    // fills a page of its own.
    overview.Recompute(0);
    overview.Rebuild();
    int line = layout.Items.Count() / 2;
    while (!layout.Items[line]->As<TSystemLine>() || layout.Items[line]->As<TSystemLine>()->BarEntries.size() < 2)
        ++line;
    for (auto _ : state) {
        // Pushing a bar on and pulling it back keeps the layout as it was.
        overview.RunButton(BtnPushBar, line);
        overview.Rebuild();
        overview.RunButton(BtnPullBar, NextLineAfter(layout.Items, line));
        overview.Rebuild();
    }
    state.counters["lines"] = overview.Overview.Lines;
    state.counters["pages"] = overview.Overview.Pages;
}

} // namespace

BENCHMARK(BM_BuildBreakOverview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndPaintVisible)->Unit(benchmark::kMillisecond);
// Two commands per iteration.
BENCHMARK(BM_PushBarAndRebuild)->Unit(benchmark::kMillisecond);
