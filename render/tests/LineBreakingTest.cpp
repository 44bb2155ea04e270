// System lines: bars moved between lines, lines filled and balanced, new
// lines for a sheet, and lines kept up to date (multi-bar rests, vanished
// bars, widths, staves hidden as empty).

#include "LineBreaking.h"

#include "BufferList.h"
#include "Hooks.h"
#include "LayoutFixture.h"
#include "LayoutProgress.h"
#include "PageBreaking.h"
#include "ViewState.h"
#include "Voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mvd::test {
namespace {

// Many cases call ResetModelForTest and SetUp again, so each starts from an empty model with
// layout 0 current.
class LineBreakingTest : public LayoutTest {
public:
    TBar* Bar(int voice, int bar) { return VoiceList()[voice]->Bars[bar]; }

    // A voice 0 of the given bars, empty (rest bars) unless noted, and sheet 1 over it.
    TSystemDef& RestVoice(int bars)
    {
        // The voice is made first with its bars, so AddSheet finds voice 0 already there and does
        // not make one with zero bars.
        AddVoice(bars);
        return AddSheet(1, { 0 });
    }

    void AddNotes(int voice, int bar, int count, int width = 15)
    {
        // Notes stand evenly over the bar from time 1, so two notes fall at 1 and 17; each gets
        // the given relative width.
        for (int i = 0; i < count; ++i)
            SetRelativeWidth(AddElement(Bar(voice, bar), KindFirstNote + 10, 1 + i * 32.0 / count, 4), width);
    }

    // A fresh work of voices 0 and 1, eight bars each, notes in bars 0 to 3
    // and 7 of voice 0 and in bar 0 of voice 1, and the lines given of
    // sheet 1 over both, which hides staves of rests.
    void StartTwoVoices(const char* lines)
    {
        // Starting over rebuilds the model and layout 0, so a case can call this inside a loop.
        ResetModelForTest();
        SetUp();
        AddVoice(8);
        AddVoice(8);
        for (int bar : { 0, 1, 2, 3, 7 })
            AddNotes(0, bar, 2);
        AddNotes(1, 0, 1);
        AddSheet(1, { 0, 1 }).RestStaves = 1;
        Build(lines);
    }

    // Every bar of sheet 1 as new lines at the end of the layout.
    void AssignAllBars()
    {
        TSheetAssignment request;
        request.AllBars = 1;
        request.SheetId = 1;
        request.Placement = 4;
        AssignLayoutSheet(request, Items());
    }

    std::string Lines()
    {
        // Only the lines: the sheet and set-up items stay where they are.
        std::string all = Describe();
        std::string lines;
        std::istringstream in(all);
        std::string token;
        bool inLine = false;
        // Describe separates items with spaces, so a line spans several tokens. inLine carries
        // across them until the token holding the closing bracket; everything outside lines except
        // page breaks is dropped.
        while (in >> token) {
            if (token[0] == '[')
                inLine = true;
            if (inLine || token == "/" || token == "//")
                lines += (lines.empty() ? "" : " ") + token;
            if (token.find(']') != std::string::npos)
                inLine = false;
        }
        return lines;
    }
};

TEST_F(LineBreakingTest, PullAndPushMoveOneBarAndStopAtFixedEndsAndManualBreaks)
{
    struct Case {
        const char* name;
        const char* before;
        bool pull;
        int item;
        const char* after;
    };
    // The item is the index of the line acted on. A pull takes the next line's first bar, and a
    // push hands the last bar on. A line left empty is removed, and a fixed end travels with the
    // last bar.
    const Case cases[] = {
        { "pull takes the next line's first bar", "[0] [1 2]", true, 0, "[0 1] [2]" },
        { "pull emptying the next line takes over its end", "[0] [1]!", true, 0, "[0 1]!" },
        { "pull across a fixed end does nothing", "[0 1]! [2]", true, 0, "[0 1]! [2]" },
        { "pull across a manual break does nothing", "[0] // [1]", true, 0, "[0] // [1]" },
        { "pull across an automatic break works", "[0] / [1 2]", true, 0, "[0 1] / [2]" },
        { "pull on the last line does nothing", "[0] [1]", true, 1, "[0] [1]" },
        { "push moves the last bar to the next line", "[0 1] [2]", false, 0, "[0] [1 2]" },
        { "push from a fixed end hands it on", "[0 1]! [2]", false, 0, "[0] [1]! [2]" },
        { "push before a manual break makes a line", "[0 1] // [2]", false, 0, "[0] [1] // [2]" },
        { "push at the end makes a line", "[0 1]", false, 0, "[0] [1]" },
        { "pushing the only bar removes the line", "[0] [1]", false, 0, "[0 1]" },
        { "pushing the only bar of a fixed line", "[0]! [1]", false, 0, "[0]! [1]" },
        { "an item that is no line is left alone", "// [0 1]", false, 0, "// [0 1]" },
    };
    // Items are cleared but the model is kept, so each case builds its lines afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items().Clear();
        Build(c.before);
        if (c.pull)
            PullBarFromNextLine(Items(), c.item);
        else
            PushBarToNextLine(Items(), c.item);
        EXPECT_EQ(Describe(), c.after);
        // Every move must keep BarEntryCount equal to the number of entries.
        for (const auto& item : Items()) {
            if (const TSystemLine* line = item->As<TSystemLine>()) {
                EXPECT_EQ(line->BarEntryCount, static_cast<int32_t>(line->BarEntries.size()));
            }
        }
    }
}

TEST_F(LineBreakingTest, FillingByDensityAndCountClampsItsArguments)
{
    struct Case {
        const char* name;
        const char* before;
        int density;
        int count;
        int mode;
        const char* after;
    };
    // Page width 500 points: density d fills up to d / 200 x 500.
    const Case cases[] = {
        { "density 100 takes two bars of 100", "[0] [1] [2] [3] [4]", 100, 0, 0, "[0 1] [2 3] [4]" },
        { "density 5 counts as 10", "[0 1 2 3 4]", 5, 0, 0, "[0 1] [2 3] [4]" },
        { "an overfull line pushes out", "[0 1 2 3] [4]", 100, 0, 0, "[0 1] [2 3] [4]" },
        { "a fixed end stops the pulling", "[0] [1]! [2] [3]", 200, 0, 0, "[0 1]! [2 3]" },
        { "count 0 counts as 1", "[0 1 2]", 0, 0, 1, "[0] [1] [2]" },
        { "count 2", "[0] [1] [2 3 4]", 0, 2, 1, "[0 1] [2 3] [4]" },
        { "other modes leave lines alone", "[0] [1 2 3]", 0, 2, 2, "[0] [1 2 3]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items().Clear();
        AddSetup(800, 500);
        // At density 100 a line holds 250 points, two bars of 100. Density 5 counts as 10, giving
        // 25 points, which holds two bars of 12 but not three.
        Build(c.before, c.density == 5 ? 12 : 100);
        const int result = FillSystemLines(Items(), 0, c.density, c.count, c.mode);
        // When the walk reaches the end, the result is the item count.
        EXPECT_EQ(result, Items().Count());
        EXPECT_EQ(Lines(), c.after);
    }
}

TEST_F(LineBreakingTest, IndentsNarrowTheLinesTheyApplyTo)
{
    AddSetup(800, 500);
    // 250 points off the left: at density 200 a line holds 250 points.
    AddIndent(2500, 0, false);
    Build("[0 1 2 3 4 5 6 7]", 100);
    FillSystemLines(Items(), 0, 200, 0, 0);
    // The indent is not permanent, so only the first line is narrowed; later lines at full width
    // hold five bars of 100.
    EXPECT_EQ(Lines(), "[0 1] [2 3 4 5 6] [7]");

    Items().Clear();
    AddSetup(800, 500);
    AddIndent(2500, 0, true);
    Build("[0 1 2 3 4 5]", 100);
    FillSystemLines(Items(), 0, 200, 0, 0);
    // A permanent indent narrows every line, two bars each.
    EXPECT_EQ(Lines(), "[0 1] [2 3] [4 5]");
}

TEST_F(LineBreakingTest, FillingStopsBeforeALineThatStartsAMovement)
{
    RestVoice(6);
    // SectionFlags 1 marks bar 3 as starting a movement.
    Bar(0, 3)->Header.SectionFlags = 1;
    AddSetup(800, 500);
    Build("[0 1] [2]! [3] [4 5]", 10);
    // Item 0 is the sheet, 1 the set-up; once bar 2 has been pulled the
    // line of bar 3 is item 3.
    EXPECT_EQ(FillSystemLines(Items(), 0, 100, 0, 0), 2);
    EXPECT_EQ(Lines(), "[0 1 2]! [3] [4 5]");
    // Filling from the movement's first line runs to the end and joins [3] with [4 5].
    const int result = FillSystemLines(Items(), 3, 100, 0, 0);
    EXPECT_EQ(result, Items().Count());
    EXPECT_EQ(Lines(), "[0 1 2]! [3 4 5]");
}

// A line holding far more than fits hands what it cannot hold on line by
// line: every bar ends up in exactly one line, in order, and the walk stops
// before the line its bars reached when one of them starts a movement.
TEST_F(LineBreakingTest, AnOverlongLineHandsItsBarsOnLineByLine)
{
    // When the bars handed on include a movement start, they all stay together in one line after
    // the filled one. The result is then 2, the index of the line that was filled, instead of the
    // item count.
    struct Case {
        const char* name;
        const char* before;
        int movementStart; // a bar of voice 0, or -1
        int mode;
        int count;
        const char* after;
        int result; // -1: the walk ran to the end
    };
    // Bars 100 points wide, at density 100 two to a line.
    const Case cases[] = {
        { "new lines one after another", "[0 1 2 3 4 5 6]", -1, 0, 0, "[0 1] [2 3] [4 5] [6]", -1 },
        { "through the next lines and an automatic break", "[0 1 2 3 4] [5] / [6 7]", -1, 0, 0,
            "[0 1] [2 3] / [4 5] [6 7]", -1 },
        { "a fixed end stays after the last of them", "[0 1 2 3 4]! [5]", -1, 0, 0, "[0 1] [2 3] [4]! [5]", -1 },
        { "a manual break is not crossed", "[0 1 2 3 4] // [5]", -1, 0, 0, "[0 1] [2 3] [4] // [5]", -1 },
        { "by count", "[0 1 2 3 4 5 6 7]", -1, 1, 3, "[0 1 2] [3 4 5] [6 7]", -1 },
        { "a movement start among them", "[0 1 2 3 4 5 6]", 4, 0, 0, "[0 1] [2 3 4 5 6]", 2 },
        { "a movement start in the next line", "[0 1 2 3] [4 5]", 5, 0, 0, "[0 1] [2 3 4 5]", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelForTest();
        SetUp();
        RestVoice(8);
        if (c.movementStart >= 0)
            Bar(0, c.movementStart)->Header.SectionFlags = 1;
        AddSetup(800, 500);
        Build(c.before, 100);
        const int result = FillSystemLines(Items(), 0, 100, c.count, c.mode);
        // An expected -1 stands for the item count, meaning the walk reached the end.
        EXPECT_EQ(result, c.result < 0 ? Items().Count() : c.result);
        EXPECT_EQ(Lines(), c.after);
        for (const auto& item : Items())
            if (const TSystemLine* line = item->As<TSystemLine>()) {
                EXPECT_EQ(line->BarEntryCount, static_cast<int32_t>(line->BarEntries.size()));
            }
    }
}

TEST_F(LineBreakingTest, AssigningASheetClosesEveryMovementWithAFixedEnd)
{
    RestVoice(6);
    Bar(0, 3)->Header.SectionFlags = 1;
    AddSetup(800, 500);
    AssignAllBars();
    // Bar 3 starting a movement splits the bars into two sections, each closed by a fixed end
    // (LineEnd above 12 prints "!").
    EXPECT_EQ(Describe(), "S P [0 1 2]! [3 4 5]!");
    for (const auto& item : Items()) {
        if (const TSystemLine* line = item->As<TSystemLine>()) {
            for (const TBarEntry& e : line->BarEntries) {
                EXPECT_EQ(e.BarsCovered, 1) << "empty bars are rest bars";
                EXPECT_TRUE(e.Values && e.Values->empty());
            }
        }
    }
    // aktzeile is left on item 2, the first new line.
    EXPECT_EQ(Cursor.aktzeile, 2);
}

// Laying out many bars shows the progress window: the bars to lay out, a
// percentage that only rises, up to 100, and the window closed at the
// end; a few bars show nothing.
TEST_F(LineBreakingTest, ALongLayoutShowsHowFarItGot)
{
    // Four staves of a quarter of LongLayoutWork bars show the window just as one voice of
    // LongLayoutWork bars does; 100 bars show nothing.
    const struct {
        const char* Name;
        int Staves;
        int Bars;
        bool Shown;
    } cases[] = {
        { "a long voice", 1, static_cast<int>(LongLayoutWork), true },
        { "many staves", 4, static_cast<int>(LongLayoutWork / 4), true },
        { "a short voice", 1, 100, false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ResetModelForTest();
        SetUp();
        std::vector<std::string> shown;
        std::vector<int> percents;
        // Each hook records into this case's vectors, so the window's calls can be checked in
        // order.
        MainWindowHooks().ProgressBegin = [&](const std::string& caption, bool visible) {
            shown.push_back(caption + (visible ? "" : " hidden"));
        };
        MainWindowHooks().SetIoStatusDescription = [&](const std::string& text) { shown.push_back(text); };
        MainWindowHooks().UpdateIoStatus = [&](int percent) { percents.push_back(percent); };
        MainWindowHooks().ProgressEnd = [&] { shown.push_back("closed"); };
        std::vector<int> voices;
        for (int s = 0; s < k.Staves; ++s) {
            AddVoice(k.Bars);
            voices.push_back(s);
        }
        AddSheet(1, voices);
        AddSetup(800, 500);
        AssignAllBars();
        if (!k.Shown) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(percents.empty());
            continue;
        }
        // The bar count in the description is the number of bars the case made.
        EXPECT_EQ(shown,
            (std::vector<std::string> { "MELVARD 2.00 - Build 198",
                "Layout: Takte 1 bis " + std::to_string(k.Bars) + " werden umbrochen", "closed" }));
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 0);
        EXPECT_EQ(percents.back(), 100);
        // The percentage may repeat but never falls.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_GT(percents.size(), 10u) << "the measuring of the bars advances it";
    }
}

TEST_F(LineBreakingTest, AssigningARangeKeepsWideBarsUnclampedUntilAnUpdate)
{
    RestVoice(4);
    // Thirty notes of width 200 make bar 1 far wider than any line.
    AddNotes(0, 1, 30, 200);
    AddSetup(800, 500);
    TSheetAssignment request;
    // The range counts from 1: FromBar 2 is bar 1, and ToBar 9 is cut to bar 3, the last of four.
    request.FromBar = 2;
    request.ToBar = 9; // beyond the voice: cut to its bars
    request.SheetId = 1;
    request.Density = 1000;
    AssignLayoutSheet(request, Items());
    // However dense the lines are asked for, the wide bar fills its line.
    ASSERT_EQ(Lines(), "[1] [2 3]!");
    const TSystemLine* line = Items()[2]->As<TSystemLine>();
    // Before an update the width stays above 255 and the rest bars are not joined.
    // UpdateSystemLines clamps the width to 255 and joins bars 2 and 3 into one entry covering
    // two.
    EXPECT_GT(line->BarEntries[0].NaturalWidth, 255);
    EXPECT_EQ(line->BarEntries[0].BarsCovered, 0);

    UpdateSystemLines(Layout());
    EXPECT_EQ(Items()[2]->As<TSystemLine>()->BarEntries[0].NaturalWidth, 255);
    EXPECT_EQ(Describe(), "S P [1] [2*2]!");
}

TEST_F(LineBreakingTest, NewLinesGoWhereThePlacementSays)
{
    struct Case {
        int placement;
        int atBar;
        const char* after;
    };
    const Case cases[] = {
        { 0, 0, "S S [2]! [0]! [1]!" }, // before the current item
        { 1, 0, "S S [0]! [2]! [1]!" }, // after it
        { 2, 1, "S S [0]! [2]! [1]!" }, // before the line of bar 1
        { 3, 0, "S S [0]! [2]! [1]!" }, // after the line of bar 0
        { 3, 9, "S S [0]! [2]! [1]!" }, // no line holds bar 9: after the current item
        { 4, 0, "S S [0]! [1]! [2]!" }, // at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        ResetModelForTest();
        SetUp();
        // Voice 0 gets two bars under sheet 1, and voice 1 three bars under sheet 2.
        AddSheet(1, { 0 }, 0, 0, 2);
        AddSheet(2, { 1 }, 0, 0, 3);
        Build("[0]! [1]!");
        // Item 2, the line [0]!, is the current item the placements refer to.
        Cursor.aktzeile = 2;
        TSheetAssignment request;
        // FromBar 3 is bar 2, the last of voice 1's three bars.
        request.FromBar = 3;
        request.ToBar = 3;
        request.SheetId = 2;
        request.Placement = c.placement;
        request.AtBar = c.atBar;
        AssignLayoutSheet(request, Items());
        EXPECT_EQ(Describe(), c.after);
    }
}

TEST_F(LineBreakingTest, AMissingSheetIsReportedAndAddsNothing)
{
    std::vector<std::string> messages;
    MainWindowHooks().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    RestVoice(3);
    Build("[0 1 2]");
    Cursor.aktzeile = 1;
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = 7;
    request.Placement = 0;
    AssignLayoutSheet(request, Items());
    // Sheet 7 does not exist: the result is one message, no new line, and aktzeile reset to 0.
    EXPECT_EQ(messages, std::vector<std::string> { "Zuordnung des Layoutbogens nicht erfolgreich!" });
    EXPECT_EQ(Describe(), "S [0 1 2]");
    EXPECT_EQ(Cursor.aktzeile, 0);
}

TEST_F(LineBreakingTest, UpdatesJoinRestBarsUnlessABarlineMarkOrOptionStopsThem)
{
    struct Case {
        const char* name;
        const char* before;
        void (*mark)(TBar* bars[5], TSystemDef& sheet);
        const char* after;
    };
    // Each rest bar starts as its own entry covering one bar, and an update folds a run into its
    // first entry, as in "0*5". A double barline (code 2) ending bar 1 splits after it. An outline
    // mark, volta or start barline on bar 2 splits before it. A bar with a note is never part of a
    // run. Option bit 2 splits existing runs and keeps new ones from forming.
    const Case cases[] = {
        { "single barlines join", "[0*1 1*1 2*1 3*1 4*1]", [](TBar**, TSystemDef&) {}, "[0*5]" },
        { "open barlines join", "[0*1 1*1 2*1 3*1 4*1]", [](TBar** b, TSystemDef&) { b[1]->Header.EndBarline = 0; },
            "[0*5]" },
        { "a double barline after the second", "[0*1 1*1 2*1 3*1 4*1]",
            [](TBar** b, TSystemDef&) { b[1]->Header.EndBarline = 2; }, "[0*2 2*3]" },
        { "an outline mark", "[0*1 1*1 2*1 3*1 4*1]", [](TBar** b, TSystemDef&) { b[2]->Header.OutlineMark = 1; },
            "[0*2 2*3]" },
        { "a volta", "[0*1 1*1 2*1 3*1 4*1]", [](TBar** b, TSystemDef&) { b[2]->Header.Volta = 3; }, "[0*2 2*3]" },
        { "a start barline", "[0*1 1*1 2*1 3*1 4*1]", [](TBar** b, TSystemDef&) { b[2]->Header.StartBarline = 1; },
            "[0*2 2*3]" },
        { "a bar with a note", "[0*1 1*1 2 3*1 4*1]",
            [](TBar** b, TSystemDef&) { AddElement(b[2], KindFirstNote + 10, 1, 4); }, "[0*2 2 3*2]" },
        { "joins run across lines", "[0*1 1*1 2*1] [3*1 4*1]", [](TBar**, TSystemDef&) {}, "[0*5]" },
        { "a fixed end does not stop a join", "[0*1 1*1]! [2*1 3*1 4*1]", [](TBar**, TSystemDef&) {}, "[0*5]!" },
        { "a gap in the bars stops a join", "[0*1 1*1 3*1 4*1]", [](TBar**, TSystemDef&) {}, "[0*2 3*2]" },
        { "\"Pausentakte nicht zusammenfassen\" splits", "[0*5]",
            [](TBar**, TSystemDef& s) { s.Options |= 2; }, "[0 1 2 3 4]" },
        { "and never joins", "[0*1 1*1 2*1 3*1 4*1]", [](TBar**, TSystemDef& s) { s.Options |= 2; }, "[0 1 2 3 4]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelForTest();
        SetUp();
        // Five empty bars, so every bar is a rest bar unless a case adds a note.
        TSystemDef& sheet = RestVoice(5);
        TBar* bars[5];
        for (int i = 0; i < 5; ++i)
            bars[i] = Bar(0, i);
        c.mark(bars, sheet);
        Build(c.before);
        UpdateSystemLines(Layout());
        EXPECT_EQ(Lines(), c.after);
        // A second update finds nothing to change.
        UpdateSystemLines(Layout());
        EXPECT_EQ(Lines(), c.after);
    }
}

TEST_F(LineBreakingTest, UpdatesDropWhatNamesNoBarOrSheet)
{
    RestVoice(3);
    AddNotes(0, 0, 1);
    AddNotes(0, 1, 1);
    AddNotes(0, 2, 1);
    // Bars 7 and 9 lie past the voice's three bars, and the line [] has no entries; each is
    // dropped, and so is any line left empty.
    Build("[0 7 1] [9] [] [2]");
    // An entry of a sheet that is not in the layout.
    Items()[1]->As<TSystemLine>()->BarEntries.push_back(E(1, 10, 0, 5));
    Items()[2]->As<TSystemLine>()->BarEntries[0].SheetId = 4;
    // Staff entries past the staff and the one after it are surplus.
    TSystemLine& last = *Items()[4]->As<TSystemLine>();
    last.StaffEntries.assign(4, TLineStaffEntry { 0, 0, 30 });
    // With the sheet 5 entry and the sheet 4 line gone too, only bars 0, 1 and 2 remain.
    UpdateSystemLines(Layout());
    EXPECT_EQ(Describe(), "S [0 1] [2]");
    EXPECT_EQ(Items()[2]->As<TSystemLine>()->StaffEntries.size(), 2u);
    // BarEntryCount is brought back in line with the entries that remain.
    EXPECT_EQ(Items()[1]->As<TSystemLine>()->BarEntryCount, 2);
}

// Every field an update writes, line by line.
std::string Measured(const TLayoutItemList& items)
{
    // Each line is written as "[" and each entry's bar*covered w width, then "h" and one
    // HiddenEmpty digit per staff entry, then "]".
    std::string out;
    for (const auto& item : items) {
        const TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        out += "[";
        for (const TBarEntry& e : line->BarEntries)
            out += std::to_string(e.Bar) + "*" + std::to_string(e.BarsCovered) + "w" + std::to_string(e.NaturalWidth) + " ";
        out += "h";
        for (const TLineStaffEntry& staff : line->StaffEntries)
            out += std::to_string(staff.HiddenEmpty);
        out += "] ";
    }
    return out;
}

TEST_F(LineBreakingTest, AnUpdateAfterAMoveMeasuresLikeAFullOne)
{
    struct Case {
        const char* name;
        const char* lines;
        bool pull;
        int line; // counted among the lines
    };
    const Case cases[] = {
        { "push a note bar", "[0 1 2] [3 4] [5 6 7]", false, 0 },
        { "pull a rest bar into a line of notes", "[0 1 2] [3 4] [5 6 7]", true, 1 },
        { "push a rest bar ahead of a rest run", "[0 1] [2 3 4] [5 6 7]", false, 1 },
        { "pull that empties a line", "[0 1 2 3 4 5 6] [7]", true, 0 },
        { "push from the last line", "[0 1 2 3] [4 5 6 7]", false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string results[2];
        // Each case runs twice from the same start: once with a full update after the move and
        // once with the update limited to the moved line. Both runs must leave every measured
        // field the same.
        for (int limited = 0; limited < 2; ++limited) {
            StartTwoVoices(c.lines);
            UpdateSystemLines(Layout());
            int item = -1;
            // seen counts system lines only, so c.line picks that line whatever items stand before
            // it.
            for (int i = 0, seen = 0; i < Items().Count() && item < 0; ++i)
                if (Items()[i]->As<TSystemLine>() && seen++ == c.line)
                    item = i;
            ASSERT_GE(item, 0);
            if (c.pull)
                PullBarFromNextLine(Items(), item);
            else
                PushBarToNextLine(Items(), item);
            if (limited)
                UpdateSystemLinesAfterMove(Layout(), item);
            else
                UpdateSystemLines(Layout());
            results[limited] = Measured(Items());
        }
        EXPECT_EQ(results[1], results[0]);
    }
}

// Showing a layout again measures only the lines that an edit or a move of
// bars reached, and all of them after an edit elsewhere; either way the
// lines come out as a full update leaves them.
TEST_F(LineBreakingTest, ShowingALayoutAgainMeasuresLikeAFullUpdate)
{
    using TShow = std::function<int()>;
    // The reference case measures 2 because the source's line [3 4] and the referencing line [5 6
    // 7] both change. Inserting or deleting a bar, the staff size and the layout's own offsets
    // measure all three lines. Working times, zoom, a page break and showing the concept measure
    // none.
    struct Case {
        const char* name;
        void (*edit)(LineBreakingTest& t, const TShow& show);
        int measured; // lines measured by the second showing
    };
    // Lines [0 1 2] [3 4] [5 6 7] over voices 0 and 1; bar 6 of voice 1
    // holds a rest that takes its value from the rest of bar 4 of voice 0.
    const Case cases[] = {
        { "nothing changed", [](LineBreakingTest&, const TShow&) {}, 0 },
        { "working times and zoom counted on",
            [](LineBreakingTest& t, const TShow&) {
                VoiceList()[0]->Header.NoteEntrySeconds += 60;
                t.Layout().EditSeconds += 60;
                t.Layout().ZoomPercent = 150;
            },
            0 },
        { "a note's width", [](LineBreakingTest& t, const TShow&) { SetRelativeWidth(t.Bar(0, 3)->Elements[0], 30); },
            1 },
        { "notes in a rest bar", [](LineBreakingTest& t, const TShow&) { t.AddNotes(1, 5, 2); }, 1 },
        { "a bar's end spacing",
            [](LineBreakingTest& t, const TShow&) { t.Bar(0, 1)->Header.EndBarlineSpacing[2] = 9; }, 1 },
        { "the source of a reference in another line",
            [](LineBreakingTest& t, const TShow&) { SetNoteValue(t.Bar(0, 4)->Elements[0], 2); }, 2 },
        { "a bar inserted in every voice",
            [](LineBreakingTest&, const TShow&) {
                for (const auto& voice : VoiceList()) {
                    TBar* bar = voice->Bars.Insert(2, CreateBar());
                    ClearBar(bar);
                    // The inserted bar is cleared and takes bar 0's nominal length, and every
                    // BarIndex is renumbered so the indices match the positions again.
                    bar->Header.NominalLength = voice->Bars[0]->Header.NominalLength;
                    for (int b = 0; b < voice->Bars.Count(); ++b)
                        voice->Bars[b]->BarIndex = b;
                }
            },
            3 },
        { "the last bar deleted from every voice",
            [](LineBreakingTest&, const TShow&) {
                for (const auto& voice : VoiceList())
                    voice->Bars.Delete(voice->Bars.Count() - 1);
            },
            3 },
        { "a staff hidden by the user in one line",
            [](LineBreakingTest& t, const TShow&) {
                // Item 1 is the line [0 1 2], which follows the sheet at item 0.
                TSystemLine& line = *t.Items()[1]->As<TSystemLine>();
                line.StaffEntries.resize(2);
                line.StaffEntries[0].HiddenByUser = 1;
            },
            1 },
        { "a bar pushed on to the next line",
            [](LineBreakingTest& t, const TShow&) { PushBarToNextLine(t.Items(), 1); }, 2 },
        { "a page break added", [](LineBreakingTest& t, const TShow&) { t.AddBreak(false); }, 0 },
        { "the sheet's staff size",
            [](LineBreakingTest& t, const TShow&) { t.Items()[0]->Sheet()->Staves[0]->LineHeight = 30; }, 3 },
        { "the concept shown before", [](LineBreakingTest&, const TShow&) { Cursor.CurrentLayout = -1; }, 0 },
        { "the layout keeping its own offsets", [](LineBreakingTest& t, const TShow&) { t.Layout().SeparateOffsets = 1; },
            3 },
        { "the concept shown before a layout that keeps its own offsets",
            [](LineBreakingTest& t, const TShow& show) {
                t.Layout().SeparateOffsets = 1;
                show();
                Cursor.CurrentLayout = -1;
            },
            3 },
        { "an edit shown and taken back",
            [](LineBreakingTest& t, const TShow& show) {
                TBufferSource source;
                source.Bar = t.Bar(0, 3);
                // The bar is recorded for undo before its width changes, so Undo restores the
                // width after it has been shown, and the line is measured once more.
                RecordBufferEntry("", BufferBars, 1, 0, 3, 0, source, UndoList(), 0);
                SetRelativeWidth(t.Bar(0, 3)->Elements[0], 30);
                show();
                Undo();
            },
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string results[2];
        for (int limited = 0; limited < 2; ++limited) {
            StartTwoVoices("[0 1 2] [3 4] [5 6 7]");
            // A rest in bar 6 of voice 1 takes its value from a rest in bar 4 of voice 0, linking
            // the lines [3 4] and [5 6 7].
            TScoreElement* source = AddElement(Bar(0, 4), KindRest, 1, 4);
            TScoreElement* reference = AddElement(Bar(1, 6), KindRest, 1, 1);
            SetElementSourceId(reference, source->Id);
            SetReferenceFlag(reference, true);
            ASSERT_EQ(GetReferenceSource(reference), source);
            // The limited show returns how many lines it measured; the full update returns 0, so
            // the counts are checked only on the limited run.
            const TShow show = [&] {
                if (limited)
                    return UpdateSystemLinesForShowing(Layout());
                UpdateSystemLines(Layout());
                return 0;
            };
            show();
            if (limited) {
                EXPECT_EQ(show(), 0) << "shown twice";
            }
            c.edit(*this, show);
            const int measured = show();
            if (limited) {
                EXPECT_EQ(measured, c.measured);
            }
            results[limited] = Measured(Items());
        }
        EXPECT_EQ(results[1], results[0]);
    }
}

TEST_F(LineBreakingTest, StavesOfRestsAreHiddenOnlyWhereTheSheetAsksForIt)
{
    struct Case {
        const char* name;
        int restStaves;
        bool singleStaff;
        bool movement;
        bool bothRest;
        std::vector<uint8_t> hidden; // HiddenEmpty by staff; missing entries are shown
        const char* line = "[0 1]";
    };
    // RestStaves 1 hides resting staves in any line. The value 3 adds bit 1, under which nothing
    // is hidden in a line that begins a movement or the score: "[0 1]" begins the score and "[1]"
    // does not. With the option off or a single staff, the update leaves no staff entries at all.
    const Case cases[] = {
        { "option on", 1, false, false, false, { 0, 1 } },
        { "option off", 0, false, false, false, {} },
        { "single staff", 1, true, false, false, {} },
        { "not at a movement start", 3, false, true, false, {} },
        { "bit 1 without a movement start", 3, false, false, false, { 0, 1 }, "[1]" },
        // The first system of a score shows every staff, as a movement's does.
        { "bit 1 in the score's first system", 3, false, false, false, {} },
        { "a line of rests keeps its first staff", 1, false, false, true, { 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelForTest();
        SetUp();
        AddVoice(2);
        AddVoice(2);
        if (!c.bothRest) {
            AddNotes(0, 0, 2);
            AddNotes(0, 1, 2);
        }
        if (c.movement)
            Bar(0, 0)->Header.SectionFlags = 1;
        TSystemDef& sheet = c.singleStaff ? AddSheet(1, { 1 }) : AddSheet(1, { 0, 1 });
        sheet.RestStaves = static_cast<uint8_t>(c.restStaves);
        Build(c.line);
        // A stale mark is reset before the line is looked at again.
        Items()[1]->As<TSystemLine>()->StaffEntries.assign(1, TLineStaffEntry { 0, 1, 0 });
        UpdateSystemLines(Layout());
        std::vector<uint8_t> hidden;
        for (const TLineStaffEntry& s : Items()[1]->As<TSystemLine>()->StaffEntries)
            hidden.push_back(s.HiddenEmpty);
        EXPECT_EQ(hidden, c.hidden);
    }
}

TEST_F(LineBreakingTest, AStaffHiddenByTheUserIsNeitherMeasuredNorARestStaff)
{
    AddVoice(1);
    AddVoice(1);
    AddNotes(1, 0, 4, 40);
    TSystemDef& sheet = AddSheet(1, { 0, 1 });
    sheet.RestStaves = 1;
    Build("[0]");
    TSystemLine& line = *Items()[1]->As<TSystemLine>();
    // Staff 1 holds all the notes but is hidden by the user, so only the resting staff 0 is
    // measured. The bar therefore counts as one rest bar and comes out narrower.
    line.StaffEntries.assign(2, TLineStaffEntry { 0, 0, 0 });
    line.StaffEntries[1].HiddenByUser = 1;
    UpdateSystemLines(Layout());
    const int hiddenWidth = line.BarEntries[0].NaturalWidth;
    EXPECT_EQ(line.BarEntries[0].BarsCovered, 1);
    // Staff 0 rests, but staff 1 is the user's: hiding 0 would leave nothing.
    EXPECT_EQ(line.StaffEntries[0].HiddenEmpty, 0);
    EXPECT_EQ(line.StaffEntries[1].HiddenEmpty, 0);

    // Shown again, staff 1's notes widen the bar and end its rest bar. Staff 0 is now hidden as
    // empty, and its entry is the only one kept.
    line.StaffEntries[1].HiddenByUser = 0;
    UpdateSystemLines(Layout());
    EXPECT_LT(hiddenWidth, line.BarEntries[0].NaturalWidth);
    EXPECT_EQ(line.BarEntries[0].BarsCovered, 0);
    ASSERT_EQ(line.StaffEntries.size(), 1u);
    EXPECT_EQ(line.StaffEntries[0].HiddenEmpty, 1);
}

TEST_F(LineBreakingTest, BalancingEvensTheLinesOfASectionAndIsStable)
{
    AddSetup(800, 500);
    RestVoice(10);
    // Lines of widths 70, 10 and 20 at 10 per bar; the second ends in a fixed end.
    Build("[0 1 2 3 4 5 6] [7]! [8 9]", 10);
    int lines = 0;
    const double before = GetLineWidthVariance(Items(), lines);
    EXPECT_EQ(lines, 3);
    EXPECT_DOUBLE_EQ(before, 2 * 900.0); // widths 70 and 10 about their mean 40
    OptimizeLineBreaks(Items(), 0, -1);
    // The balanced first section holds two lines of 40, and the [8 9] line after the fixed end is
    // unchanged.
    EXPECT_EQ(Lines(), "[0 1 2 3] [4 5 6 7]! [8 9]");
    const double after = GetLineWidthVariance(Items(), lines);
    EXPECT_LE(after, before);
    const std::string first = Describe();
    // A second run finds no better move and changes nothing.
    OptimizeLineBreaks(Items(), 0, -1);
    EXPECT_EQ(Describe(), first);
    EXPECT_LE(GetLineWidthVariance(Items(), lines), after);
}

// Balancing moves that empty a line (the mean of the widths moves with
// the count of lines), make one past a manual page break, carry bars
// without width, or run over many rounds; each section of the layout on
// its own.
TEST_F(LineBreakingTest, BalancingWeighsMovesThatMakeOrEmptyLines)
{
    struct TLine {
        std::vector<std::pair<int, int>> Bars; // bar and natural width
        bool Fixed = false;
        bool BreakBefore = false; // a manual page break before the line
    };
    // Builds count bars numbered from first, all of one width.
    const auto tens = [](int first, int count, int width) {
        std::vector<std::pair<int, int>> bars;
        for (int b = first; b < first + count; ++b)
            bars.emplace_back(b, width);
        return bars;
    };
    const struct {
        const char* Name;
        std::vector<TLine> Lines;
        const char* Balanced;
    } cases[] = {
        { "a narrow line between wide ones",
            { { { { 0, 60 }, { 1, 60 } } }, { { { 2, 10 } } }, { { { 3, 60 }, { 4, 60 } } },
                { { { 5, 60 } }, true } },
            "[0] [1 2] [3 4] [5]!" },
        { "lines emptied into the ones before",
            { { tens(0, 10, 50) }, { { { 10, 20 } } }, { { { 11, 20 } } }, { { { 12, 20 } } },
                { { { 13, 20 } } }, { { { 14, 20 } } }, { { { 15, 20 } } }, { { { 16, 20 } } },
                { { { 17, 20 } }, true } },
            "[0 1 2 3] [4 5 6] [7 8] [9 10 11] [12 13 14 15] [16 17]!" },
        { "a line made before a manual page break", { { tens(0, 4, 40) }, { { { 4, 40 } }, true, true } },
            "[0 1] [2 3] // [4]!" },
        { "bars without width",
            { { { { 0, 0 }, { 1, 0 }, { 2, 50 } } }, { { { 3, 0 } } }, { tens(4, 3, 50), true } },
            "[0 1 2] [3 4] [5 6]!" },
        { "two sections",
            { { tens(0, 5, 30) }, { { { 5, 30 } }, true }, { { { 6, 30 } } }, { tens(7, 5, 30) } },
            "[0 1 2] [3 4 5]! [6 7 8] [9 10 11]" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ResetModelForTest();
        SetUp();
        AddSetup(800, 500);
        // A manual page break goes before a line whose BreakBefore is set, and LineEnd 13 gives a
        // fixed end.
        for (const TLine& line : k.Lines) {
            if (line.BreakBefore)
                AddBreak(true);
            std::vector<TBarEntry> entries;
            for (const auto& bar : line.Bars)
                entries.push_back(E(bar.first, bar.second));
            AddLine(std::move(entries), line.Fixed ? 13 : 10);
        }
        OptimizeLineBreaks(Items(), 0, -1);
        EXPECT_EQ(Lines(), k.Balanced);
    }
}

TEST_F(LineBreakingTest, LineDeltasChangeTheLineCountOfOneSection)
{
    AddSetup(800, 500);
    RestVoice(9);
    Build("[0 1 2 3] [4 5 6 7]! [8]", 10);
    // Item 3 is the fixed line and names its section. Delta +1 spreads that section over three
    // lines; -2 from three leaves one.
    OptimizeLineBreaks(Items(), 1, 3);
    EXPECT_EQ(Lines(), "[0 1 2] [3 4 5] [6 7]! [8]");
    OptimizeLineBreaks(Items(), -2, 3);
    EXPECT_EQ(Lines(), "[0 1 2 3 4 5 6 7]! [8]");
    // A section cannot lose its only line.
    OptimizeLineBreaks(Items(), -1, 3);
    EXPECT_EQ(Lines(), "[0 1 2 3 4 5 6 7]! [8]");
}

TEST_F(LineBreakingTest, SectionLinesKnowWhetherTheyCanPassBarsOn)
{
    Build("[0 1] [2]! [3 4 5] // [6]");
    std::vector<TSectionLine> lines;
    // From item 1, the lines collected are items 2 and 4, across the manual break. The first,
    // three bars of width 10, is 30 wide and can pass bars on; the last cannot.
    CollectSectionLines(Items(), 1, lines, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ItemIndex, 2);
    EXPECT_EQ(lines[0].Width, 30);
    EXPECT_EQ(lines[0].CanPassOn, 1);
    EXPECT_EQ(lines[1].ItemIndex, 4);
    EXPECT_EQ(lines[1].CanPassOn, 0);
    // The overload without items reads the list and the section from ViewState; section 0 is the
    // first two lines, ending at [2]!.
    ViewState.BalancingItems = &Items();
    ViewState.BalancingSection = 0;
    CollectSectionLines(lines, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].CanPassOn, 0) << "a fixed end passes nothing on";
    // Cleared so the view state keeps no pointer into this test's list.
    ViewState.BalancingItems = nullptr;
}

TEST_F(LineBreakingTest, DamagedListsAreWalkedWithoutHarm)
{
    // What a loader accepts: a line without entries, entries of a sheet the
    // layout lacks, negative bars, a page set-up narrower than its margins.
    TPageSetup& setup = AddSetup(10, 20);
    // A left margin of 400 on a page 20 wide leaves a negative line width.
    setup.LeftMargin = 400;
    RestVoice(3);
    Build("[] [0 -5 1] [2]! [] //");
    // Item 3 is [0 -5 1]; its bar -5 is moved to sheet 9, which the layout lacks.
    Items()[3]->As<TSystemLine>()->BarEntries[1].SheetId = 9;
    // Item 4 is [2]!, given 300 staff entries, far more than its one staff.
    Items()[4]->As<TSystemLine>()->StaffEntries.assign(300, TLineStaffEntry { 1, 1, INT32_MAX });
    // Starts run from -1 to one past the last item, with density and count at INT32_MAX, so both
    // out-of-range starts and extreme arguments are walked.
    for (int start = -1; start < Items().Count() + 1; ++start)
        FillSystemLines(Items(), start, INT32_MAX, INT32_MAX, 0);
    OptimizeLineBreaks(Items(), 2, -1);
    OptimizeLineBreaks(Items(), -5, 3);
    int32_t index = 1000;
    // The start index lies far past the end of the list.
    ComputePageBreaks(Items(), index);
    int lines = 0;
    GetLineWidthVariance(Items(), lines);
    EXPECT_GE(lines, 1);
    UpdateSystemLines(Layout());
    // Lines narrower than nothing hold one bar each.
    EXPECT_EQ(Describe(), "P S [0] [1] [2]! //");
    EXPECT_EQ(FindPageStartItem(2), 5) << "the empty page after the manual break";
    EXPECT_EQ(GoToLastLayoutPage(1), 2);
}

TEST_F(LineBreakingTest, SheetUseAndSharedVoices)
{
    // Sheet 1 covers voices 0 and 2 and sheet 2 covers voice 3, so voices 0 to 3 exist. The lines
    // built are of sheet 1 until one entry is moved to sheet 2.
    TSystemDef& used = AddSheet(1, { 0, 2 });
    AddSheet(2, { 3 });
    (void)used;
    Build("[0] [1]");
    Items()[3]->As<TSystemLine>()->BarEntries[0].SheetId = 2;
    EXPECT_TRUE(IsLayoutSheetUsed(1, Items()));
    EXPECT_TRUE(IsLayoutSheetUsed(2, Items()));
    EXPECT_FALSE(IsLayoutSheetUsed(3, Items()));

    TSystemDef other;
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = 1;
    other.Staves.Add(std::move(staff));
    // Layout 0's sheets cover voices 0, 2 and 3. A sheet over voice 1 shares none of them, one
    // over voice 3 shares one, and there is no layout 1.
    EXPECT_FALSE(LayoutSharesVoices(0, other));
    other.Staves[0]->Voice = 3;
    EXPECT_TRUE(LayoutSharesVoices(0, other));
    EXPECT_FALSE(LayoutSharesVoices(1, other));
}

} // namespace
} // namespace mvd::test
