// A new layout on A4 as a musician checks it: bars per line and systems per
// page at the default widths and distances; a system taller than the page
// scaled down with the values in its sheet, split into staff groups where
// even the smallest scale does not fit, and what cannot fit cut at the paper
// with a message, never drawn beyond it.
#include "BarColumns.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "LineBreaking.h"
#include "MemoryStream.h"
#include "MusicFont.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "PageItems.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "SystemFit.h"
#include "ViewState.h"
#include "ViewSwitching.h"
#include "WorkFile.h"

#include "PageDrawing.h"
#include "PageLayouts.h"
#include "QtTestApp.h"
#include "TestData.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

// A4 with margins of 57 points, as the built-in parameter set gives it.
constexpr int64_t UsableA4 = (842 - 2 * 57) * 10;

class PageFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        scope = std::make_unique<TActiveWorkScope>(work);
        work.ParameterSet = DefaultParameterSet();
        InitSystemDefDefaults(&work.ConceptSystemDef);
        AddArialFontTable(work);
        MainWindowHooks().warnung = [this](const std::string& text) { told.push_back(text); };
        InitScoreView(view, nullptr);
        view.ZoomNum = 50;
        view.ZoomDen = 250;
        ViewState.PageViewMarginX = 100;
        ViewState.PageViewMarginY = 100;
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        ResetScoreDrawState();
        Cursor = TCursorState {};
        ViewState = TViewState {};
    }

    // Staves of bars of four quarter notes, spaced as note entry spaces
    // them with the work's parameter set.
    void AddStaves(int staves, int bars)
    {
        const int quarter = work.ParameterSet.SpaceTable(0, 6);
        for (int s = 0; s < staves; ++s) {
            TVoice* voice = AddViewVoice(work, "Stimme " + std::to_string(s + 1));
            for (int b = 0; b < bars; ++b) {
                TBar* bar = AddViewBar(voice);
                for (int q = 0; q < 4; ++q)
                    SetRelativeWidth(AddViewNote(bar, 1 + 32 * q, 4, 18 + q), quarter);
            }
        }
    }

    // A work of staves of quarters in place of what the work held.
    void StavesAlone(int staves, int bars)
    {
        work.LayoutList.Clear();
        work.VoiceList.Clear();
        work.ConceptSystemDef.Staves.Clear();
        AddStaves(staves, bars);
    }
    void MelodyAlone(int bars) { StavesAlone(1, bars); }

    TLayoutItemList& Items() { return work.LayoutList[0]->Items; }

    // Bars on each line, in order.
    std::vector<size_t> BarsPerLine()
    {
        std::vector<size_t> bars;
        for (const TSystemLine* line : Lines())
            bars.push_back(line->BarEntries.size());
        return bars;
    }

    // Every system of every page of layout 0 as drawn: its stretch and
    // where its last column ends.
    struct TDrawnSystem {
        double Stretch;
        int64_t RightEnd;
    };
    std::vector<TDrawnSystem> DrawnSystems()
    {
        TLayoutPages pages;
        std::string problem;
        EXPECT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
        std::vector<TDrawnSystem> systems;
        for (int page = pages.First; page <= pages.Last; ++page) {
            Cursor.aktzeile = FindPageStartItem(page);
            int32_t width = 0;
            int32_t height = 0;
            BuildPageSystems(view, width, height);
            for (const auto& system : view.PageSystems)
                systems.push_back({ system->Stretch, LineRightEnd(system->Columns, system->Stretch) });
        }
        return systems;
    }

    // A layout of the parameter set's page with a copy of the concept
    // sheet as sheet 1, not yet in the work; the sheet for changing.
    std::unique_ptr<TLayout> LayoutWithConceptSheet(TSystemDef*& sheet)
    {
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "Partitur";
        TPageSetup setup = LayoutPageSetup();
        setup.FirstPage = 1;
        AddLayoutItem(*layout, ItemPageSetup, setup);
        auto copy = CreateItemSystemDef();
        AssignSystemDef(copy.get(), &work.ConceptSystemDef);
        copy->Id = 1;
        sheet = copy.get();
        AddLayoutItem(*layout, ItemSheetUse, std::move(copy));
        return layout;
    }

    // Lines of three bars of sheet 1 over bars 0 to bars - 1, each ended by
    // a manual page break.
    static void AddStoredLines(TLayout& layout, int bars)
    {
        for (int first = 0; first < bars; first += 3) {
            TSystemLine line;
            for (int b = first; b < first + 3; ++b)
                line.BarEntries.push_back(TBarEntry { 1, static_cast<int16_t>(b), 0, 0, 0, std::nullopt });
            line.BarEntryCount = 3;
            AddLayoutItem(layout, ItemSystemLine, std::move(line));
            AddLayoutItem(layout, ItemPageBreak, TPageBreakItem { 1, 0, 0 });
        }
    }

    std::vector<const TSystemLine*> Lines()
    {
        std::vector<const TSystemLine*> lines;
        for (const auto& item : Items())
            if (const TSystemLine* line = item->As<TSystemLine>())
                lines.push_back(line);
        return lines;
    }

    const TSystemDef* SheetOf(const TSystemLine& line) { return FindSheetInItems(Items(), line.BarEntries.front().SheetId); }

    // Systems on each page, in order.
    std::vector<int> SystemsPerPage()
    {
        std::vector<int> pages(1, 0);
        for (const auto& item : Items()) {
            if (item->As<TPageBreakItem>())
                pages.push_back(0);
            else if (item->As<TSystemLine>())
                ++pages.back();
        }
        return pages;
    }

    // The page drawn as output on the recording device.
    QStringList DrawPageOf(int page)
    {
        TRecordingDevice device(4000, 4000);
        DrawOutputPage(view, device, page);
        return device.Lines();
    }

    // Recorded primitives with a point outside the paper (device pixels);
    // clip lines name the clip, not something drawn.
    QStringList BeyondThePaper(const QStringList& lines)
    {
        const TPageSetup setup = LayoutPageSetup();
        const double scale = double(view.ZoomNum) / view.ZoomDen;
        const double right = (ViewState.PageViewMarginX + setup.PageWidth * 8) * scale;
        const double bottom = (ViewState.PageViewMarginY + setup.PageHeight * 8) * scale;
        const double left = ViewState.PageViewMarginX * scale;
        const double top = ViewState.PageViewMarginY * scale;
        const QRegularExpression point(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+)"));
        QStringList beyond;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("clip")))
                continue;
            for (auto match = point.globalMatch(line); match.hasNext();) {
                const auto m = match.next();
                const double x = m.captured(1).toDouble();
                const double y = m.captured(2).toDouble();
                if (x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1) {
                    beyond.push_back(line);
                    break;
                }
            }
        }
        return beyond;
    }

    // How far above the paper's bottom edge (points) the lowest ink of a
    // page of the current layout stands, the page drawn as output at 200 %.
    double LowestInkAboveBottom(int page)
    {
        Cursor.aktzeile = FindPageStartItem(page);
        std::string problem;
        const QImage image = PaintLayoutPage(view, 200, false, problem);
        EXPECT_FALSE(image.isNull()) << problem;
        const double pixelsPerPoint = 8.0 * view.ZoomNum / view.ZoomDen;
        for (int y = image.height() - 1; y >= 0; --y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    return (image.height() - 1 - y) / pixelsPerPoint;
        return image.height() / pixelsPerPoint;
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TScoreViewContext view;
    std::vector<std::string> told;
};

// A plain melody of quarters on a new A4 layout fills its lines by the
// default widths.
TEST_F(PageFitTest, ANewLayoutFillsLinesByTheDefaultWidths)
{
    AddStaves(1, 60);
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> melody = Lines();
    ASSERT_FALSE(melody.empty());
    // At density 120 a line holds 0.6 x 481 points of natural width less
    // the staff name's room; a bar of quarters is four times 15.
    for (const TSystemLine* line : melody)
        EXPECT_EQ(line->BarEntries.size(), 4u);
    // A one-staff part stands as close as printed parts do; a page takes
    // two systems more with the gaps between them closed up as far as
    // their notes leave room.
    EXPECT_EQ(SheetOf(*melody[0])->Staves[0]->Distance, OneStaffDistance);
    EXPECT_EQ(SheetOf(*melody[0])->DistanceAbove, OneStaffSystemDistance);
    EXPECT_EQ(SystemsPerPage()[0], 12);
}

// A system that fits its page stays on it: thirteen systems of a melody
// stand twelve on the first page and one on the second, not eleven and two
// (moved on, the twelfth left the first page's foot empty). Its notes take
// room before them, so that no line has room for another bar and the
// systems stay thirteen.
TEST_F(PageFitTest, ASystemThatFitsItsPageIsNeverMovedOnToTheLastPage)
{
    AddStaves(1, 52);
    for (const auto& bar : work.VoiceList[0]->Bars)
        for (const auto& e : bar->Elements)
            SetSpaceBefore(e.get(), 4);
    ASSERT_EQ(AppendNewLayout(), 0);
    EXPECT_EQ(SystemsPerPage(), (std::vector<int> { 12, 1 }));
    // Broken again, as any change of the layout breaks it, it stays so.
    int32_t kept = 0;
    ComputePageBreaks(Items(), kept);
    EXPECT_EQ(SystemsPerPage(), (std::vector<int> { 12, 1 }));
}

// Bars that the note density puts four to a line, the last of which need
// more room at their narrowest distance (their notes with room before them,
// as accidentals take) than a line has for four: the lines hand on what
// they cannot hold without leaving a lone bar on the last line (pushed on
// from the line before, twelve bars stood 4, 4, 3, 1), each within its
// narrowest distance and the lines about as full as one another.
TEST_F(PageFitTest, ALineThatCannotHoldItsBarsLeavesNoLoneBarOnTheLastLine)
{
    constexpr double NarrowestStretch = 8.0;
    const struct {
        const char* Name;
        int Bars;
        int WideFrom; // the first bar (from 0) whose notes take more room
        int Room; // fixed room before each of its notes
        std::vector<size_t> Lines;
    } cases[] = {
        { "twelve bars, the last line crowded", 12, 8, 10, { 5, 4, 3 } },
        { "twenty bars, the last lines crowded", 20, 12, 9, { 5, 5, 4, 3, 3 } },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        MelodyAlone(k.Bars);
        for (int b = k.WideFrom; b < k.Bars; ++b)
            for (const auto& e : GetBar(0, b)->Elements)
                SetSpaceBefore(e.get(), k.Room);
        ASSERT_EQ(AppendNewLayout(), 0);
        EXPECT_EQ(BarsPerLine(), k.Lines);
        for (const TDrawnSystem& system : DrawnSystems())
            EXPECT_GE(system.Stretch, NarrowestStretch);
    }
}

// The last line of a piece that is short at the stretch of the line before
// it keeps that stretch and ends short of the right margin; one about two
// thirds full or more is spread to the margin, as every other line is.
TEST_F(PageFitTest, AShortLastLineIsNotSpreadToTheMargin)
{
    const struct {
        const char* Name;
        int Bars;
        bool Short;
    } cases[] = {
        { "a lone bar", 9, true },
        { "two bars of four", 10, true },
        { "three bars of four", 11, false },
    };
    const TPageSetup setup = LayoutPageSetup();
    const int64_t margin = ViewState.PageViewMarginX + int64_t { setup.PageWidth - setup.RightMargin } * 8;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        MelodyAlone(k.Bars);
        ASSERT_EQ(AppendNewLayout(), 0);
        // Lines of four and what is left, as a user may leave them.
        TLayoutItemList& items = Items();
        for (int i = 0; i < items.Count(); ++i)
            for (const TSystemLine* line = items[i]->As<TSystemLine>(); line && line->BarEntries.size() > 4;)
                PushBarToNextLine(items, i);
        for (int i = 0; i < items.Count(); ++i)
            for (const TSystemLine* line = items[i]->As<TSystemLine>();
                 line && line->BarEntries.size() < 4;) {
                const size_t had = line->BarEntries.size();
                PullBarFromNextLine(items, i);
                if (line->BarEntries.size() == had)
                    break;
            }
        ASSERT_EQ(BarsPerLine().back(), static_cast<size_t>(k.Bars - 8))
            << ::testing::PrintToString(BarsPerLine());
        const std::vector<TDrawnSystem> systems = DrawnSystems();
        ASSERT_EQ(systems.size(), 3u);
        EXPECT_NEAR(systems[0].RightEnd, margin, 2);
        EXPECT_NEAR(systems[1].RightEnd, margin, 2);
        if (k.Short) {
            EXPECT_DOUBLE_EQ(systems[2].Stretch, systems[1].Stretch);
            EXPECT_LT(systems[2].RightEnd, margin - 400);
        } else {
            EXPECT_NEAR(systems[2].RightEnd, margin, 2);
        }
    }
}

// A piece whose last page would hold one or two systems ends a page
// earlier where the lines before can take their bars with their notes at
// the narrowest distance: thirteen systems of a melody (twelve on the
// first page) become twelve, all on one page.
TEST_F(PageFitTest, APieceEndsAPageEarlierWhereItsLinesCanTakeTheLastPagesBars)
{
    constexpr double NarrowestStretch = 8.0;
    AddStaves(1, 52);
    ASSERT_EQ(AppendNewLayout(), 0);
    EXPECT_EQ(SystemsPerPage(), (std::vector<int> { 12 }));
    for (const TDrawnSystem& system : DrawnSystems())
        EXPECT_GE(system.Stretch, NarrowestStretch);
    // Broken again, as any change of the layout breaks it, it stays so.
    int32_t kept = 0;
    ComputePageBreaks(Items(), kept);
    EXPECT_EQ(SystemsPerPage(), (std::vector<int> { 12 }));
}

// A song with piano on a new A4 layout: the staves take the layout sheet's
// distances, not the concept view's.
TEST_F(PageFitTest, AVoiceWithPianoGivesThreeSystemsOnAnA4Page)
{
    AddStaves(3, 24);
    ASSERT_EQ(work.ConceptSystemDef.Staves[1]->Distance, 700);
    ASSERT_EQ(AppendNewLayout(), 0);
    for (const auto& staff : SheetOf(*Lines()[0])->Staves)
        EXPECT_EQ(staff->Distance, 600);
    EXPECT_EQ(SystemsPerPage()[0], 3);
}

TEST_F(PageFitTest, ASystemTallerThanThePageIsScaledDownInItsSheet)
{
    AddStaves(15, 6);
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    const TSystemDef& sheet = *SheetOf(*lines[0]);
    // 550 + 15 x 600 tenths of a point is more than the page's 7280: all
    // three values shrink by one factor, and the sheet editor shows them.
    ASSERT_EQ(sheet.Staves.Count(), 15);
    EXPECT_EQ(sheet.DistanceAbove, 419);
    for (const auto& staff : sheet.Staves) {
        EXPECT_EQ(staff->Distance, 457);
        EXPECT_EQ(StaffSize(*staff), 15);
    }
    for (const TSystemLine* line : lines)
        EXPECT_LE(GetSystemBudgetHeight(*line, &sheet), UsableA4);
    EXPECT_EQ(SystemsPerPage(), std::vector<int>(lines.size(), 1));
    // A second count of the pages leaves the fitted sheet alone.
    EXPECT_FALSE(FitSystemsToPage(Items()));
    EXPECT_TRUE(BeyondThePaper(DrawPageOf(1)).isEmpty());
    EXPECT_TRUE(told.empty());
}

// 40 staves at half size need 12275 tenths, and still 8275 with their
// staves as close as a one-staff part's: every system is split into two
// groups of 20 staves, one on each page, in staff order, at the sheet's
// distances.
TEST_F(PageFitTest, AtTheSmallestScaleASystemIsSplitOverPagesInStaffOrder)
{
    AddStaves(40, 8);
    work.ConceptSystemDef.Staves[0]->Flags[0] = 1; // a bracket over all staves
    work.ConceptSystemDef.Staves[39]->Flags[0] = 2;
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines.size() % 2, 0u);
    for (size_t k = 0; k < lines.size(); ++k) {
        const TSystemDef& part = *SheetOf(*lines[k]);
        ASSERT_EQ(part.Staves.Count(), 20);
        EXPECT_EQ(part.Staves[0]->Voice, k % 2 == 0 ? 0 : 20);
        EXPECT_EQ(StaffSize(*part.Staves[0]), SmallestFittedStaffSize);
        EXPECT_EQ(lines[k]->LineEnd, 13) << "bars never move between the groups";
        EXPECT_EQ(lines[k]->BarEntries.front().Bar, lines[k - k % 2]->BarEntries.front().Bar);
        EXPECT_LE(GetSystemBudgetHeight(*lines[k], &part), UsableA4);
        for (const TLineStaffEntry& staff : lines[k]->StaffEntries)
            EXPECT_GE(staff.DistanceCorrection, 0) << "a group has a page of its own";
        // The bracket is cut at the group's edges.
        EXPECT_EQ(StaffBracketCode(*part.Staves[0]), 1);
        EXPECT_EQ(StaffBracketCode(*part.Staves[19]), 2);
    }
    EXPECT_EQ(SystemsPerPage(), std::vector<int>(lines.size(), 1));
    // The sheet the layout was made with keeps every staff for later bars.
    EXPECT_EQ(FindSheetInItems(Items(), 1)->Staves.Count(), 40);
    for (int page : { 1, 2 }) {
        const QStringList drawn = DrawPageOf(page);
        EXPECT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(BeyondThePaper(drawn).isEmpty()) << page << ": " << BeyondThePaper(drawn).first().toStdString();
    }
    EXPECT_TRUE(told.empty());
}

// Nine bars fill lines of 4, 4 and 1 bars, which balancing evens out. The
// groups of a split system are balanced as a whole system is: their lines
// end fixed, so balanced after the split they kept 4, 4 and 1.
TEST_F(PageFitTest, TheLinesOfASplitSystemAreBalancedAsTheWholeSystemIs)
{
    AddStaves(40, 9);
    ASSERT_EQ(AppendNewLayout(), 0);
    // The same bars on a sheet of two staves, whose systems fit one page.
    while (work.ConceptSystemDef.Staves.Count() > 2)
        work.ConceptSystemDef.Staves.Delete(2);
    ASSERT_EQ(AppendNewLayout(), 1);
    const auto barsPerLine = [&](int layout, int every) {
        std::vector<size_t> bars;
        int k = 0;
        for (const auto& item : work.LayoutList[layout]->Items)
            if (const TSystemLine* line = item->As<TSystemLine>(); line && k++ % every == 0)
                bars.push_back(line->BarEntries.size());
        return bars;
    };
    const std::vector<size_t> whole = barsPerLine(1, 1);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_LE(*std::max_element(whole.begin(), whole.end()) - *std::min_element(whole.begin(), whole.end()), 2u);
    ASSERT_EQ(SheetOf(*Lines()[0])->Staves.Count(), 20) << "split in two";
    EXPECT_EQ(barsPerLine(0, 2), whole);
}

TEST_F(PageFitTest, WhatCannotFitEvenSoIsCutAtThePaperAndTheUserIsTold)
{
    AddStaves(1, 40);
    ASSERT_EQ(AppendNewLayout(), 0);
    TSystemDef& sheet = *FindSheetInItems(Items(), 1);
    // A staff at the smallest size whose line wants more room under it
    // than the page has.
    sheet.Staves[0]->LineHeight = SmallestFittedStaffSize;
    TSystemLine& first = *Items()[FindItemOfType(ItemSystemLine, Items(), Items().Count())]->As<TSystemLine>();
    first.StaffEntries.resize(2);
    first.StaffEntries[1].DistanceCorrection = 9000;
    ComputePageBreaks(Items(), Cursor.aktzeile);
    EXPECT_EQ(sheet.Staves[0]->LineHeight, SmallestFittedStaffSize) << "no scale below the smallest";
    QStringList drawn = DrawPageOf(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Seite 1: Das System ab Takt 1 passt nicht auf die Seite und wird unten abgeschnitten!");
    EXPECT_TRUE(ViewState.PageOverflows);
    EXPECT_FALSE(drawn.filter(QStringLiteral("clip 20,20 ")).isEmpty()) << "the paper, from the view's margins";

    // Bars whose fixed room after the end barline passes the page even
    // without stretch.
    first.StaffEntries[1].DistanceCorrection = 0;
    ComputePageBreaks(Items(), Cursor.aktzeile);
    for (const auto& bar : work.VoiceList[0]->Bars)
        bar->Header.EndBarlineSpacing = { 255, 255, 0 };
    told.clear();
    drawn = DrawPageOf(1);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], "Seite 1: Die Zeile ab Takt 1 ist zu breit f\xFCr die Seite und wird rechts abgeschnitten!");
    EXPECT_FALSE(drawn.filter(QStringLiteral("clip 20,20")).isEmpty());
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

class NewLayoutLabelsTest : public PageFitTest {
protected:
    // Recorded texts of a page, each as its baseline (device pixels) and
    // its text.
    std::vector<std::pair<double, QString>> TextsOf(const QStringList& drawn, const QString& family)
    {
        static const QRegularExpression text(QStringLiteral("^text (-?[0-9.]+),(-?[0-9.]+) px -?[0-9]+ ([^:]*): (.*) #"));
        std::vector<std::pair<double, QString>> texts;
        for (const QString& line : drawn)
            if (const auto m = text.match(line); m.hasMatch() && (family.isEmpty() || m.captured(3) == family))
                texts.push_back({ m.captured(2).toDouble(), m.captured(4) });
        return texts;
    }
    bool Drawn(const QStringList& drawn, const QString& what)
    {
        for (const auto& [y, text] : TextsOf(drawn, QString()))
            if (text.contains(what))
                return true;
        return false;
    }
};

TEST_F(NewLayoutLabelsTest, ATitledWorkGetsTitleComposerStaffNamesAndBarNumbers)
{
    work.Header.Title = "Abendlied";
    work.Header.Composer = "Clara Muster";
    AddStaves(2, 24);
    work.VoiceList[0]->Header.InstrumentName = "Sopran";
    work.VoiceList[0]->Header.ShortName = "S.";
    work.VoiceList[1]->Header.InstrumentName = "Violoncello";
    work.VoiceList[1]->Header.ShortName = "Vc.";
    ASSERT_EQ(AppendNewLayout(), 0);

    // The title block holds the header's fields, so it follows the header.
    const TTextBlockPlacement* title = nullptr;
    for (const auto& item : Items())
        if (const TTextBlockPlacement* block = item->As<TTextBlockPlacement>())
            title = block;
    ASSERT_NE(title, nullptr);
    const std::string document(title->Document.begin(), title->Document.end());
    EXPECT_NE(document.find("\\qc"), std::string::npos);
    EXPECT_NE(document.find("<WERK>"), std::string::npos);
    EXPECT_NE(document.find("\\qr"), std::string::npos);
    EXPECT_NE(document.find("<KOMPONIST>"), std::string::npos);

    const QStringList page = DrawPageOf(1);
    for (const char* shown : { "Abendlied", "Clara Muster", "Sopran", "Violoncello", "S.", "Vc." })
        EXPECT_TRUE(Drawn(page, QString::fromLatin1(shown))) << shown;
    // The full names stand once, on the first system, short names after.
    int fullNames = 0;
    for (const auto& [y, text] : TextsOf(page, QString()))
        fullNames += text == QStringLiteral("Sopran");
    EXPECT_EQ(fullNames, 1);

    // Bar numbers at the system starts after the first, each above its
    // staff's top line (a staff's bottom line is 8 steps of 20 units below
    // its top line), never on the clef.
    const double staffHeight = 8 * 20 * double(view.ZoomNum) / view.ZoomDen;
    const std::vector<int> staffBottoms = StaffBottoms(page);
    ASSERT_FALSE(staffBottoms.empty());
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    const QString secondLineBar = QString::number(lines[1]->BarEntries.front().Bar + 1);
    bool numberSeen = false;
    for (const auto& [y, text] : TextsOf(page, QStringLiteral("Arial"))) {
        if (text != secondLineBar)
            continue;
        numberSeen = true;
        for (const int bottom : staffBottoms)
            EXPECT_FALSE(y > bottom - staffHeight && y <= bottom + 1) << "bar number on the staff at " << y;
    }
    EXPECT_TRUE(numberSeen);
    // The rich text of the title block is recorded in its document's own
    // coordinates; everything else stands on the paper.
    QStringList notation = page;
    notation.removeIf([](const QString& line) { return line.contains(QStringLiteral("Times New Roman")); });
    EXPECT_TRUE(BeyondThePaper(notation).isEmpty()) << BeyondThePaper(notation).join(u'\n').toStdString();
}

TEST_F(NewLayoutLabelsTest, EachLabelCanBeLeftOut)
{
    work.Header.Title = "Abendlied";
    AddStaves(2, 8);
    ASSERT_EQ(AppendNewLayout(TNewLayoutLabels { false, false, false }), 0);
    for (const auto& item : Items())
        EXPECT_EQ(item->As<TTextBlockPlacement>(), nullptr);
    const TSystemDef& sheet = *FindSheetInItems(Items(), 1);
    EXPECT_EQ(sheet.InstrumentLabels, 0);
    EXPECT_EQ(BarNumberMode(sheet), 0);
    EXPECT_FALSE(Drawn(DrawPageOf(1), QStringLiteral("Stimme")));
}

// Room for verses is kept in the systems that have words, not in all.
TEST_F(NewLayoutLabelsTest, VersesGetRoomOnlyInTheSystemsThatHaveWords)
{
    AddStaves(2, 24);
    for (int b = 0; b < 2; ++b)
        for (int q = 0; q < 4; ++q)
            SetSymbolVerticalPosition(AddViewSyllable(work.VoiceList[0]->Bars[b], 1 + 32 * q, "la"), -2);
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[0]->BarEntries.front().Bar, 0);
    ASSERT_GE(lines[0]->StaffEntries.size(), 2u);
    // 16 + 2 steps down to the syllables and 13 to the lower staff's bottom
    // line, at 25 tenths of a point a step, less the sheet's 600.
    EXPECT_EQ(lines[0]->StaffEntries[1].DistanceCorrection, 31 * 25 - 600);
    for (size_t l = 1; l < lines.size(); ++l)
        for (const TLineStaffEntry& entry : lines[l]->StaffEntries)
            EXPECT_EQ(entry.DistanceCorrection, 0) << "line " << l;
    EXPECT_EQ(FindSheetInItems(Items(), 1)->Staves[1]->Distance, 600);
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

// A layout stored with a system of 20 staves at full size, 1255 points on a
// page of 728: shown, it gets the fit of a new layout, and the user learns.
TEST_F(PageFitTest, AStoredSystemTallerThanItsPageIsFittedWhenShown)
{
    AddStaves(20, 6);
    TSystemDef* sheet = nullptr;
    auto layout = LayoutWithConceptSheet(sheet);
    sheet->DistanceAbove = 550;
    for (auto& staff : sheet->Staves)
        staff->Distance = 600;
    AddStoredLines(*layout, 6);
    work.LayoutList.Add(std::move(layout));

    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("verkleinert"), std::string::npos) << told[0];
    int staves = 0;
    for (const TSystemLine* line : Lines()) {
        const TSystemDef& fitted = *SheetOf(*line);
        EXPECT_LE(GetSystemBudgetHeight(*line, &fitted), UsableA4);
        if (line->BarEntries.front().Bar == 0)
            staves += fitted.Staves.Count();
    }
    EXPECT_EQ(staves, 20) << "every staff of the first bars stays";
    told.clear();
    for (int page = pages.First; page <= pages.Last; ++page)
        EXPECT_TRUE(BeyondThePaper(DrawPageOf(page)).isEmpty()) << page;
    EXPECT_TRUE(told.empty()) << told.front();
    // Shown again, the fitted layout stays as it is.
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    EXPECT_TRUE(told.empty());
}

// Forty staves do not fit a page even at the smallest size: the fit of the
// stored layout puts the sheets of the staff groups, and the lines of the
// groups of the first system, before the item the layout keeps as current.
// Shown, the layout has the stored line current (its first group), the
// cursor on the stored bar entry and element.
TEST_F(PageFitTest, AStoredLayoutSplitWhenShownKeepsItsCurrentLine)
{
    AddStaves(40, 6);
    TSystemDef* sheet = nullptr;
    auto layout = LayoutWithConceptSheet(sheet);
    AddStoredLines(*layout, 6);
    layout->SavedItemIndex = 4; // the line of bars 3 to 5
    layout->SavedBarEntryIndex = 1;
    layout->SavedElementIndex = 2;
    work.LayoutList.Add(std::move(layout));
    Cursor.CurrentLayout = -1;

    SwitchScoreView(0);
    ASSERT_EQ(Cursor.CurrentLayout, 0);
    ASSERT_EQ(SheetOf(*Lines()[0])->Staves.Count(), 20) << "split in two";
    const TSystemLine* line = Items()[Cursor.aktzeile]->As<TSystemLine>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->BarEntries.front().Bar, 3);
    EXPECT_EQ(SheetOf(*line)->Staves[0]->Voice, 0) << "the first group";
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(Cursor.Taak, 4);
    EXPECT_EQ(Cursor.Elak, 2);
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

// A system scaled to the page leaves room for the title above it: the
// first page holds title and system, not the title alone.
TEST_F(PageFitTest, AFittedSystemStaysBelowTheTitleOnTheFirstPage)
{
    work.Header.Title = "Sinfonie";
    AddStaves(15, 6);
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<int> pages = SystemsPerPage();
    EXPECT_EQ(pages, std::vector<int>(pages.size(), 1));
    EXPECT_TRUE(told.empty());
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

// Twelve staves of which ten rest throughout, as the winds of an orchestral
// score often do for a long stretch.
class RestingStavesTest : public PageFitTest {
protected:
    static constexpr int Staves = 12;
    static constexpr int Bars = 40;
    static constexpr int RestingBars = Bars;

    void SetUp() override
    {
        PageFitTest::SetUp();
        // Staves resting through a system are hidden, but not in the first
        // system of a movement, as in the concept sheet of a new work.
        work.ConceptSystemDef.RestStaves = 3;
        const int quarter = work.ParameterSet.SpaceTable(0, 6);
        for (int s = 0; s < Staves; ++s) {
            TVoice* voice = AddViewVoice(work, "Stimme " + std::to_string(s + 1));
            for (int b = 0; b < Bars; ++b) {
                TBar* bar = AddViewBar(voice);
                if (s >= 2 && b < RestingBars) {
                    // A whole-bar rest (the step sets a note's kind).
                    SetElementKind(AddViewNote(bar, 1, 2, 18), KindRest);
                    continue;
                }
                for (int q = 0; q < 4; ++q)
                    SetRelativeWidth(AddViewNote(bar, 1 + 32 * q, 4, 18 + q), quarter);
            }
        }
    }

    static int ShownStaves(const TSystemLine& line, int staves)
    {
        int shown = 0;
        for (int s = 0; s < staves; ++s)
            shown += s >= static_cast<int>(line.StaffEntries.size())
                    || (!line.StaffEntries[s].HiddenByUser && !line.StaffEntries[s].HiddenEmpty)
                ? 1
                : 0;
        return shown;
    }

    // Per page, the share of the usable height its systems take.
    std::vector<double> PageFill()
    {
        std::vector<double> fill(1, 0);
        const double usable = static_cast<double>(UsablePageHeight(LayoutPageSetup()));
        for (const auto& item : Items()) {
            if (item->As<TPageBreakItem>())
                fill.push_back(0);
            else if (const TSystemLine* line = item->As<TSystemLine>())
                fill.back() += static_cast<double>(GetSystemBudgetHeight(*line, SheetOf(*line))) / usable;
        }
        return fill;
    }
};

TEST_F(RestingStavesTest, RestingStavesAreLeftOutBeforeThePagesAreBroken)
{
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(ShownStaves(*lines[0], Staves), Staves) << "the first system shows every instrument";
    int restingLines = 0;
    for (const TSystemLine* line : lines) {
        const int last = line->BarEntries.back().Bar + std::max<int>(line->BarEntries.back().BarsCovered, 1) - 1;
        if (line != lines[0] && last < RestingBars) {
            EXPECT_EQ(ShownStaves(*line, Staves), 2) << "bar " << line->BarEntries.front().Bar + 1;
            ++restingLines;
        }
    }
    EXPECT_GT(restingLines, 0);
    const std::vector<double> fill = PageFill();
    for (size_t page = 0; page + 1 < fill.size(); ++page)
        EXPECT_GT(fill[page], 0.7) << "page " << page + 1;

    // Shown as the score window shows it, the lines and pages stay so.
    const std::vector<int> before = SystemsPerPage();
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    EXPECT_EQ(SystemsPerPage(), before);
    EXPECT_EQ(ShownStaves(*Lines()[0], Staves), Staves);
}

// Where the sheet leaves resting staves out of every system, the first
// included, a score whose staves all together are far taller than the page
// keeps its sheet's size: the systems are fitted to the page as drawn,
// with the two playing staves, not as they would be with every staff.
TEST_F(RestingStavesTest, StavesLeftOutEverywhereDoNotShrinkTheSheet)
{
    work.ConceptSystemDef.RestStaves = 1;
    for (int s = Staves; s < 3 * Staves; ++s) {
        TVoice* voice = AddViewVoice(work, "Stimme " + std::to_string(s + 1));
        for (int b = 0; b < Bars; ++b)
            SetElementKind(AddViewNote(AddViewBar(voice), 1, 2, 18), KindRest);
    }
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<const TSystemLine*> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    for (const TSystemLine* line : lines)
        EXPECT_EQ(ShownStaves(*line, 3 * Staves), 2) << "bar " << line->BarEntries.front().Bar + 1;
    // The sheet as a new layout makes it, unscaled.
    auto unscaled = CreateItemSystemDef();
    AssignSystemDef(unscaled.get(), &work.ConceptSystemDef);
    SetNewLayoutDistances(*unscaled);
    const TSystemDef& sheet = *SheetOf(*lines[0]);
    ASSERT_EQ(sheet.Staves.Count(), unscaled->Staves.Count());
    EXPECT_EQ(sheet.DistanceAbove, unscaled->DistanceAbove);
    for (int s = 0; s < sheet.Staves.Count(); ++s) {
        EXPECT_EQ(sheet.Staves[s]->Distance, unscaled->Staves[s]->Distance) << s;
        EXPECT_EQ(sheet.Staves[s]->LineHeight, unscaled->Staves[s]->LineHeight) << s;
    }
    EXPECT_GT(SystemsPerPage().front(), 3);
}

// The sheet decides: without leave to hide resting staves every staff is
// drawn in every system, and the pages are broken for that.
TEST_F(RestingStavesTest, AStaffIsLeftOutOnlyWhereTheSheetAllowsIt)
{
    work.ConceptSystemDef.RestStaves = 0;
    ASSERT_EQ(AppendNewLayout(), 0);
    for (const TSystemLine* line : Lines())
        EXPECT_EQ(ShownStaves(*line, Staves), Staves);
    const std::vector<double> fill = PageFill();
    for (double f : fill)
        EXPECT_LE(f, 1.0);
}

// A stored layout whose staves came to rest through an edit breaks its
// pages anew when shown, by the staves it then draws.
TEST_F(RestingStavesTest, AShownLayoutBreaksItsPagesByTheStavesItDraws)
{
    work.ConceptSystemDef.RestStaves = 0;
    ASSERT_EQ(AppendNewLayout(), 0);
    const size_t pagesWithAllStaves = SystemsPerPage().size();
    FindSheetInItems(Items(), Lines()[0]->BarEntries.front().SheetId)->RestStaves = 3;
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    EXPECT_LT(SystemsPerPage().size(), pagesWithAllStaves);
    EXPECT_EQ(pages.Last - pages.First + 1, static_cast<int>(SystemsPerPage().size()));
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

// Lines asked for denser than the page allows (a note density of 300: the
// notes' natural widths one and a half times the line) would squeeze the
// notes until their heads touch. Every system keeps its notes at least at
// their narrowest distance, the built-in widths as points: a stretch of
// one point per width unit.
TEST_F(PageFitTest, ALineHoldsNoMoreThanFitsAtTheNarrowestNoteDistance)
{
    AddStaves(1, 40);
    TSystemDef* sheet = nullptr;
    work.LayoutList.Add(LayoutWithConceptSheet(sheet));
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = 1;
    request.Density = 300;
    Cursor.aktzeile = Items().Count() - 1;
    AssignLayoutSheet(request, Items());
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    constexpr double NarrowestStretch = 8.0;
    int systems = 0;
    for (int page = pages.First; page <= pages.Last; ++page) {
        Cursor.aktzeile = FindPageStartItem(page);
        int32_t width = 0;
        int32_t height = 0;
        BuildPageSystems(view, width, height);
        for (const auto& system : view.PageSystems) {
            ++systems;
            EXPECT_GE(system->Stretch, NarrowestStretch)
                << "page " << page << ", bar " << system->Columns.First()->Bar + 1;
        }
    }
    EXPECT_GT(systems, 2);
}

// A stored layout shown from the concept view, as the render tool shows it,
// whose lines changed on the way: a line without bars, or whose bars are
// gone, is dropped, and one whose staves rest otherwise than stored gets
// its pages broken again; the layout opens.
TEST_F(PageFitTest, AStoredLineWithoutBarsIsDroppedWhenTheLayoutIsShown)
{
    const struct {
        const char* Name;
        std::vector<int16_t> Bars; // of the second of three lines
        bool StaleRest; // the first line stored with its second staff resting
    } cases[] = {
        { "a line without bars", {}, false },
        { "a line whose bars are gone", { 9, 10 }, false },
        { "a staff stored as resting", { 3 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        work.LayoutList.Clear();
        work.VoiceList.Clear();
        work.ConceptSystemDef.Staves.Clear();
        AddStaves(2, 6);
        TSystemDef* sheet = nullptr;
        auto layout = LayoutWithConceptSheet(sheet);
        sheet->RestStaves = 1;
        for (const std::vector<int16_t>& bars :
            { std::vector<int16_t> { 0, 1, 2 }, c.Bars, std::vector<int16_t> { 4, 5 } }) {
            TSystemLine line;
            for (int16_t b : bars)
                line.BarEntries.push_back(TBarEntry { 1, b, 0, 0, 0, std::nullopt });
            line.BarEntryCount = static_cast<int>(bars.size());
            AddLayoutItem(*layout, ItemSystemLine, std::move(line));
        }
        if (c.StaleRest)
            layout->Items[2]->As<TSystemLine>()->StaffEntries.assign(2, TLineStaffEntry { 0, 1, 0 });
        work.LayoutList.Add(std::move(layout));
        Cursor.CurrentLayout = -1;

        TLayoutPages pages;
        std::string problem;
        ASSERT_NO_THROW(ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem);
        EXPECT_EQ(Cursor.CurrentLayout, 0);
        EXPECT_EQ(pages.Last, pages.First);
        std::vector<int> firstBars;
        for (const TSystemLine* line : Lines()) {
            ASSERT_FALSE(line->BarEntries.empty());
            firstBars.push_back(line->BarEntries.front().Bar);
            for (const TLineStaffEntry& staff : line->StaffEntries)
                EXPECT_EQ(staff.HiddenEmpty, 0);
        }
        EXPECT_EQ(firstBars, c.StaleRest ? (std::vector<int> { 0, 3, 4 }) : (std::vector<int> { 0, 4 }));
        EXPECT_FALSE(DrawPageOf(pages.First).isEmpty());
    }
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {


// A sheet of 20 staves 70 points apart, under a title: at the smallest staff
// size its system fits a page but not the room under the title. Its staves
// stand closer, so the first page holds the title and a system (it held the
// title alone), and no staff passes the paper.
TEST_F(PageFitTest, ASystemTooTallForTheTitlesPageStartsUnderTheTitle)
{
    work.Header.Title = "Sinfonie";
    AddStaves(20, 12);
    TSystemDef* sheet = nullptr;
    auto layout = LayoutWithConceptSheet(sheet);
    ASSERT_EQ(sheet->Staves[0]->Distance, 700);
    LabelNewLayout(layout->Items, *sheet, {});
    work.LayoutList.Add(std::move(layout));
    Cursor.CurrentLayout = 0;
    Cursor.aktzeile = Items().Count() - 1;
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = 1;
    request.Density = 120;
    request.Placement = 4;
    AssignLayoutSheet(request, Items());

    const std::vector<int> pages = SystemsPerPage();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages, std::vector<int>(pages.size(), 1));
    const TSystemDef& fitted = *SheetOf(*Lines()[0]);
    EXPECT_EQ(fitted.Staves.Count(), 20) << "fitted, not split";
    EXPECT_EQ(StaffSize(*fitted.Staves[0]), SmallestFittedStaffSize);
    for (int page = 1; page <= static_cast<int>(pages.size()); ++page) {
        QStringList drawn = DrawPageOf(page);
        drawn.removeIf([](const QString& line) { return line.contains(QStringLiteral("Times New Roman")); });
        EXPECT_TRUE(BeyondThePaper(drawn).isEmpty()) << page << ": " << BeyondThePaper(drawn).join(u'\n').toStdString();
    }
    EXPECT_TRUE(told.empty());
}

// A song of three staves whose melody has eighths in every third bar: the
// lines, balanced by their natural widths, left the last bar alone on a
// line (2 2 2 2 2 1); the lines before take it in at the narrowest note
// distance.
TEST_F(PageFitTest, ALoneLastBarIsTakenIntoTheLinesBefore)
{
    constexpr double NarrowestStretch = 8.0;
    work.ConceptSystemDef.Staves.Clear();
    const int quarter = work.ParameterSet.SpaceTable(0, 6);
    const int eighth = work.ParameterSet.SpaceTable(0, 5);
    for (int s = 0; s < 3; ++s) {
        TVoice* voice = AddViewVoice(work, "Stimme " + std::to_string(s + 1));
        for (int b = 0; b < 11; ++b) {
            TBar* bar = AddViewBar(voice);
            if (s == 0 && (b * 7 + 1) % 3 == 2)
                for (int q = 0; q < 8; ++q)
                    SetRelativeWidth(AddViewNote(bar, 1 + 16 * q, 5, 18 + q % 4), eighth);
            else
                for (int q = 0; q < 4; ++q)
                    SetRelativeWidth(AddViewNote(bar, 1 + 32 * q, 4, 18 + q), quarter);
        }
    }
    ASSERT_EQ(AppendNewLayout(), 0);
    const std::vector<size_t> lines = BarsPerLine();
    EXPECT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_GT(lines.back(), 1u) << ::testing::PrintToString(lines);
    for (const TDrawnSystem& system : DrawnSystems())
        EXPECT_GE(system.Stretch, NarrowestStretch);
}

// Twelve bars of a voice with words and a piano under a title: the third
// system missed the first page by the distance between systems, and the
// song took two pages. Its systems stand closer, all three on the page,
// none past the paper.
TEST_F(PageFitTest, ASongThatFitsWithItsSystemsCloserTakesOnePage)
{
    work.Header.Title = "Lied";
    work.Header.Composer = "Clara Muster";
    AddStaves(3, 12);
    for (int b = 0; b < 12; ++b)
        for (int q = 0; q < 4; ++q)
            SetSymbolVerticalPosition(AddViewSyllable(work.VoiceList[0]->Bars[b], 1 + 32 * q, "la"), -2);
    ASSERT_EQ(AppendNewLayout(), 0);
    EXPECT_EQ(SystemsPerPage(), (std::vector<int> { 3 }));
    QStringList drawn = DrawPageOf(1);
    EXPECT_FALSE(ViewState.PageOverflows);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_LT(ViewState.PageGapSpread, 0) << "the systems stand closer";
    drawn.removeIf([](const QString& line) { return line.contains(QStringLiteral("Times New Roman")); });
    EXPECT_TRUE(BeyondThePaper(drawn).isEmpty()) << BeyondThePaper(drawn).join(u'\n').toStdString();
}

} // namespace
} // namespace mvd::test

namespace mvd::test {
namespace {

// What the systems of a new layout carry beside their staves: their words
// and signs never make the staves smaller (a system they make taller than
// its page stands closer, the others keep the sheet's distances), signs
// that draw nothing take no room, and the ink under a page's last staff
// (low notes, a fermata under them, the octave sign of a clef) stays above
// the bottom margin.
TEST_F(PageFitTest, WhatASystemCarriesIsFittedToItsPageNeverPastTheBottomMargin)
{
    const auto word = [](TBar* bar, double at, double y) {
        bar->TextLines.push_back("Vocals");
        SetElementByte(AddViewSymbol(bar, at, KindWord, y), 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
    };
    const auto dynamic = [](TBar* bar, double at, double y, uint8_t letter) {
        TScoreElement* e = AddViewSymbol(bar, at, KindDynamics, y);
        for (int n = 6; n <= 9; ++n)
            SetElementByte(e, n, n == 6 ? letter : ' ');
    };
    const struct {
        const char* Name;
        int Staves;
        int Bars;
        std::function<void(TWork&)> Signs;
        bool Corrected; // some staff needs more room than the sheet gives it
        int Closed; // lines that stand closer than the sheet's distances
    } cases[] = {
        { "words and dynamics under every other staff of the first system", 11, 12,
            [&](TWork& w) {
                for (int s = 0; s < 10; s += 2)
                    for (int q = 0; q < 4; ++q) {
                        word(w.VoiceList[s]->Bars[0], 1 + 32 * q, 2);
                        dynamic(w.VoiceList[s]->Bars[0], 1 + 32 * q, 6, 'f');
                    }
            },
            true, 1 },
        { "dynamics without a sign under every staff", 11, 12,
            [&](TWork& w) {
                for (const auto& voice : w.VoiceList)
                    for (const auto& bar : voice->Bars)
                        dynamic(bar.get(), 1, -4, 5);
            },
            false, 0 },
        { "a fermata under a low note of the last staff", 2, 40,
            [](TWork& w) {
                for (const auto& bar : w.VoiceList[1]->Bars) {
                    SetPitchStep(bar->Elements[0], 6);
                    AddViewSymbol(bar.get(), 1, KindFermata, 2);
                }
            },
            false, 0 },
        { "the octave sign of the last staff's clef", 2, 40,
            [](TWork& w) {
                for (const auto& bar : w.VoiceList[1]->Bars)
                    bar->Header.Clef = 0x80;
            },
            false, 0 },
    };
    const TPageSetup setup = LayoutPageSetup();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        work.LayoutList.Clear();
        work.VoiceList.Clear();
        work.ConceptSystemDef.Staves.Clear();
        AddStaves(k.Staves, k.Bars);
        k.Signs(work);
        told.clear();
        ASSERT_EQ(AppendNewLayout(), 0);
        TLayoutPages pages;
        std::string problem;
        ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
        bool corrected = false;
        int closed = 0;
        for (const TSystemLine* line : Lines()) {
            const TSystemDef& sheet = *SheetOf(*line);
            for (const auto& staff : sheet.Staves)
                EXPECT_EQ(StaffSize(*staff), 20) << "bar " << line->BarEntries.front().Bar + 1;
            EXPECT_LE(GetSystemBudgetHeight(*line, &sheet), UsableA4);
            corrected = corrected || std::any_of(line->StaffEntries.begin(), line->StaffEntries.end(),
                                         [](const TLineStaffEntry& e) { return e.DistanceCorrection > 0; });
            closed += std::any_of(line->StaffEntries.begin(), line->StaffEntries.end(),
                [](const TLineStaffEntry& e) { return e.DistanceCorrection < 0; });
        }
        EXPECT_EQ(corrected, k.Corrected);
        EXPECT_EQ(closed, k.Closed);
        for (int page = pages.First; page <= pages.Last; ++page)
            EXPECT_GE(LowestInkAboveBottom(page), setup.BottomMargin - 0.5) << "page " << page;
        EXPECT_TRUE(told.empty()) << told.front();
        EXPECT_FALSE(FitSystemsToPage(Items())) << "fitted once for all";
    }
}

// A score of ten staves whose first system carries words stacked at one
// place under six of its staves (a band's chord texts under its horns),
// and an eleventh staff that rests throughout and is left out: the
// system's staves alone fit the page, so it is never split. It stands
// closer first (the staves that carry nothing move up as far as they go),
// then it alone is drawn smaller, on a copy of its sheet, still without
// the resting staff; the other systems keep the sheet and its size. Where
// even the smallest size does not fit, its staves close up past what
// their texts need, still whole.
TEST_F(PageFitTest, ASystemMadeTallByItsTextsIsClosedUpThenDrawnSmallerAloneNeverSplit)
{
    const struct {
        const char* Name;
        int Last; // the last staff with texts under it
        std::vector<double> Over; // the lines of texts over those staves
        bool Smallest; // drawn at the smallest fitted size
    } cases[] = {
        { "four lines of texts under six staves", 6, {}, false },
        { "texts under and over every staff", 9, { 34, 40 }, true },
    };
    const TPageSetup setup = LayoutPageSetup();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        StavesAlone(10, 12);
        work.ConceptSystemDef.RestStaves = 1;
        TVoice* resting = AddViewVoice(work, "Pause");
        for (int b = 0; b < 12; ++b)
            SetElementKind(AddViewNote(AddViewBar(resting), 1, 2, 18), KindRest);
        for (int s = 1; s <= k.Last; ++s) {
            TBar* bar = work.VoiceList[s]->Bars[0];
            std::vector<double> lines = k.Over;
            for (double y = -2; y >= -20; y -= 6)
                lines.push_back(y);
            for (double y : lines) {
                bar->TextLines.push_back("~C7");
                SetElementByte(AddViewSymbol(bar, 1, KindWord, y), 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
            }
        }
        told.clear();
        ASSERT_EQ(AppendNewLayout(), 0);
        TLayoutPages pages;
        std::string problem;
        ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
        const std::vector<const TSystemLine*> lines = Lines();
        ASSERT_GE(lines.size(), 2u);
        const TSystemDef& whole = *FindSheetInItems(Items(), 1);
        const TSystemDef& first = *SheetOf(*lines[0]);
        ASSERT_EQ(first.Staves.Count(), 11) << "not split";
        EXPECT_NE(first.Id, whole.Id) << "drawn smaller alone";
        EXPECT_TRUE(lines[0]->StaffEntries.size() > 10 && lines[0]->StaffEntries[10].HiddenEmpty);
        int sheets = 0;
        for (const auto& item : Items())
            sheets += item->Sheet() ? 1 : 0;
        EXPECT_EQ(sheets, 2) << "made smaller once, at the size it fits at";
        EXPECT_LT(StaffSize(*first.Staves[0]), 20);
        EXPECT_EQ(StaffSize(*first.Staves[0]) == SmallestFittedStaffSize, k.Smallest);
        EXPECT_EQ(lines[0]->LineEnd, 13) << "no bar moves between the sizes";
        // Closed up before it was made smaller: the staves that nothing
        // stands over or under stand as close as a one-staff part.
        for (int s = k.Last + 2; s < 10; ++s)
            EXPECT_EQ(first.Staves[s]->Distance + lines[0]->StaffEntries[static_cast<size_t>(s)].DistanceCorrection,
                (OneStaffDistance * StaffSize(*first.Staves[s]) + 19) / 20);
        for (size_t l = 1; l < lines.size(); ++l) {
            EXPECT_EQ(SheetOf(*lines[l]), &whole);
            EXPECT_EQ(StaffSize(*whole.Staves[0]), 20);
        }
        for (const TSystemLine* line : lines)
            EXPECT_LE(GetSystemBudgetHeight(*line, SheetOf(*line)), UsableA4);
        for (int page = pages.First; page <= pages.Last; ++page) {
            const TInkClearance ink = InkClearance(view, page);
            EXPECT_GE(ink.Bottom, setup.BottomMargin - 0.5) << "page " << page;
            EXPECT_GE(std::min({ ink.Left, ink.Top, ink.Right }), 3) << "page " << page;
        }
        EXPECT_TRUE(told.empty()) << told.front();
        // Every later page breaking keeps it so.
        EXPECT_FALSE(FitSystemsToPage(Items()));
        EXPECT_EQ(SheetOf(*Lines()[0]), &first);
    }
}

// Forty staves do not fit a page even at the smallest size: the first
// system is split into two groups, and the second, on a page of its own,
// starts with the long names as the first does, in the room the first
// has for them (it had the short names' room, and its long names stood off
// the paper's left edge).
TEST_F(PageFitTest, EveryGroupOfASplitSystemHasItsStaffNamesOnThePaper)
{
    AddStaves(40, 8);
    for (const auto& voice : work.VoiceList)
        voice->Header.InstrumentName = "Fretless Bass Guitar and Double Bass (a)";
    ASSERT_EQ(AppendNewLayout(), 0);
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    ASSERT_EQ(SheetOf(*Lines()[0])->Staves.Count(), 20) << "split in two";
    ASSERT_GE(pages.Last, 2);
    for (int page = pages.First; page <= pages.Last; ++page)
        EXPECT_GE(InkClearance(view, page).Left, 3) << "page " << page;
}

// Two movements with long instrument names: the first line of each
// movement draws the long names, the second movement's in the room the
// first movement's first line has for them (it had the short names' room,
// and its long names stood off the paper's left edge).
TEST_F(PageFitTest, EveryMovementStartsWithItsStaffNamesOnThePaper)
{
    AddStaves(3, 16);
    for (const auto& voice : work.VoiceList) {
        voice->Header.InstrumentName = "Fretless Bass Guitar and Double Bass (a)";
        voice->Bars[8]->Header.SectionFlags |= 1;
    }
    ASSERT_EQ(AppendNewLayout(), 0);
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    int movements = 0;
    for (const TSystemLine* line : Lines())
        movements += line->BarEntries.front().Bar % 8 == 0 ? 1 : 0;
    ASSERT_EQ(movements, 2);
    for (int page = pages.First; page <= pages.Last; ++page)
        EXPECT_GE(InkClearance(view, page).Left, 3) << "page " << page;
    EXPECT_TRUE(told.empty()) << told.front();
}

// The work of 20 voices of the test data (chords, slurs, dynamics, voltas,
// words under every fourth staff, its staves 70 points apart) as a new
// layout: the title's page holds a system, and no page has ink past its
// bottom margin (they held the title alone, then one system a page with
// its lowest staves off the paper).
TEST_F(PageFitTest, TheTwentyVoiceWorkFitsEveryPage)
{
    MVD_REQUIRE_TESTDATA("works");
    const std::vector<uint8_t> bytes = ReadFileBytes(TestDataDir() / "works" / "e_large.mvd");
    TMemoryStream stream(bytes);
    ASSERT_TRUE(LoadWork(work, stream, true));
    ASSERT_EQ(work.VoiceList.Count(), 20);
    // Its own layout aside: the new one is the first.
    work.LayoutList.Clear();
    ASSERT_EQ(AppendNewLayout(), 0);
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(0, false, 0, pages, problem)) << problem;
    const std::vector<int> systems = SystemsPerPage();
    ASSERT_GE(systems.size(), 2u);
    EXPECT_GE(systems[0], 1) << "the title's page holds a system";
    const TPageSetup setup = LayoutPageSetup();
    for (int page = pages.First; page <= pages.Last; ++page)
        EXPECT_GE(LowestInkAboveBottom(page), setup.BottomMargin - 0.5) << "page " << page;
    EXPECT_TRUE(told.empty()) << told.front();
}

} // namespace
} // namespace mvd::test
