// The spacing of one bar: event columns merged over staves, their widths,
// multi-bar rests, symbol columns, the gap estimate and joinable bars.

#include "SpacingTable.h"

#include "../../model/tests/ModelTestSupport.h"
#include "SystemDef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mvd::test {
namespace {

class SpacingTableTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ClearSpacingTable(table);
    }

    // A sheet with one staff of size 20 per voice 0..count-1.
    TSystemDef& Sheet(int staves)
    {
        for (int s = sheet.Staves.Count(); s < staves; ++s) {
            auto staff = std::make_unique<TStaffEntry>();
            staff->Voice = s;
            staff->LineHeight = 20;
            sheet.Staves.Add(std::move(staff));
        }
        return sheet;
    }

    // One 4/4 bar per voice; `times` of quarter notes of the given width.
    TBar* Bar(int voice, std::initializer_list<double> times, int width = 8, int layer = 0)
    {
        while (VoiceList().Count() <= voice)
            AddVoice(1);
        TBar* bar = VoiceList()[voice]->Bars[0];
        bar->Header.StartBarlineSpacing = {};
        bar->Header.EndBarlineSpacing = {};
        for (double t : times) {
            TScoreElement* e = AddElement(bar, KindFirstNote + 10, t, 4);
            SetRelativeWidth(e, width);
            SetElementLayer(e, layer);
        }
        return bar;
    }

    void Enter(std::initializer_list<TBar*> bars)
    {
        int s = 0;
        for (TBar* bar : bars)
            AddBarToSpacing(table, bar, Sheet(static_cast<int>(bars.size())), s++);
    }

    std::vector<double> Times() const
    {
        return { table.EventTimes.begin(), table.EventTimes.begin() + table.EventCount + 1 };
    }
    std::vector<int> Widths() const
    {
        std::vector<int> w;
        for (int k = 0; k <= table.EventCount; ++k)
            w.push_back(table.Columns[static_cast<size_t>(k)].Width);
        return w;
    }

    TSystemDef sheet;
    TSpacingTable table;
};

TEST_F(SpacingTableTest, StavesMergeTheirTimesIntoOneRowOfColumns)
{
    Enter({ Bar(0, { 1, 17 }), Bar(1, { 1, 9, 17 }) });
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(Times(), (std::vector<double> { 0, 1, 9, 17, 2046 }));
    EXPECT_EQ(table.StaffCount, 2);
    EXPECT_EQ(table.RowCount, 2);
}

TEST_F(SpacingTableTest, ASingleStaffIsUniformAndTakesItsElementsWidths)
{
    TBar* bar = Bar(0, { 1 }, 12);
    TScoreElement* second = AddElement(bar, KindFirstNote + 3, 33, 4);
    SetRelativeWidth(second, 5);
    Enter({ bar });
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(Widths(), (std::vector<int> { 0, 12, 5, 0 }));
    EXPECT_EQ(table.FlexibleSum, 17);
}

TEST_F(SpacingTableTest, ASymbolBetweenEventsSharesTheEarlierWidthByTime)
{
    TBar* bar = Bar(0, { 1, 33 }, 16);
    bar->Header.NominalLength = 129;
    AddElement(bar, KindDynamics, 9);  // a quarter of the way to 33
    AddElement(bar, KindStaccato, 0);  // time 0 adds no column
    Enter({ bar });
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(Times(), (std::vector<double> { 0, 1, 9, 33, 2046 }));
    // ratio 16 / (33 - 1) = 0.5; w = (9 - 1) x 0.5 = 4 up to the symbol,
    // the other 12 after it.
    EXPECT_EQ(Widths(), (std::vector<int> { 0, 4, 12, 16, 0 }));
}

TEST_F(SpacingTableTest, SymbolsWhereNoNoteStandsSpreadByTime)
{
    // A half note filling a 2/4 bar and letters at its second, third and
    // fourth eighth: four equal steps, none crowding the bar end.
    TBar* bar = Bar(0, { 1 }, 24);
    bar->Header.NominalLength = 65;
    for (double p : { 17.0, 33.0, 49.0 })
        AddElement(bar, KindLetter, p);
    Enter({ bar });
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(Times(), (std::vector<double> { 0, 1, 17, 33, 49, 2046 }));
    EXPECT_EQ(Widths(), (std::vector<int> { 0, 6, 6, 6, 6, 0 }));
}

TEST_F(SpacingTableTest, MultiBarRestsTakeChurchRestsUpToTheSheetsLimit)
{
    struct Case {
        int limit; // 5, 10, or 0: bar rests only
        int count;
        int width;
    };
    // Seven bars take church rests (45) only where the limit is 10; beyond
    // a limit of 5 they are a bar rest of round(10 ln 7) = 19, at least 20.
    for (const Case c : { Case { 5, 3, 30 }, Case { 10, 7, 45 }, Case { 5, 7, 20 }, Case { 10, 12, 25 },
             Case { 0, 1, 20 },
             Case { 10, 10, 45 }, Case { 5, 5, 30 }, Case { 5, 1000, 69 } }) {
        ResetModelForTest();
        ClearSpacingTable(table);
        sheet.Staves.Clear();
        sheet.MultiBarRests = static_cast<uint8_t>(c.limit);
        TBar* bar = VoiceList().Count() ? VoiceList()[0]->Bars[0] : Bar(0, {});
        AddElement(bar, KindRest, 1, 2);
        Enter({ bar });
        ComputeSpacing(table, sheet, c.count);
        EXPECT_EQ(table.Columns[1].Width, c.width) << "limit " << c.limit << " count " << c.count;
    }
}

TEST_F(SpacingTableTest, EmptyBarsAndHugeBarsKeepTheirSumsInRange)
{
    Enter({ Bar(0, {}) });
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(table.FlexibleSum, 10);
    EXPECT_EQ(Times(), (std::vector<double> { 0, 2046 }));

    ClearSpacingTable(table);
    TBar* wide = Bar(1, {});
    for (int i = 0; i < 200; ++i) {
        TScoreElement* e = AddElement(wide, KindFirstNote + 10, 1 + i * 10, 4);
        SetRelativeWidth(e, 63);
        SetSpaceBefore(e, 60);
    }
    AddBarToSpacing(table, wide, Sheet(2), 1);
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(table.FlexibleSum, 1000);
    EXPECT_EQ(table.FixedSum, 1000);
}

TEST_F(SpacingTableTest, OnlyABarWithOneRestAtItsStartIsJoinable)
{
    struct Case {
        const char* name;
        int kind;
        double position;
        bool joinable;
    };
    for (const Case c : { Case { "metre change at the end", KindTimeSignatureChange, 2046, true },
             Case { "key change at the end", KindKeyChange, 2046, true },
             Case { "fermata", KindFermata, 1, false }, Case { "jump sign", KindJumpSign, 1, false },
             Case { "syllable", KindWord, 1, false }, Case { "dynamics later", KindDynamics, 50, false },
             Case { "clef change at the end", KindClefChange, 2046, false } }) {
        ResetModelForTest();
        ClearSpacingTable(table);
        TBar* bar = Bar(0, {});
        AddElement(bar, KindRest, 1, 0); // a whole rest
        AddElement(bar, c.kind, c.position);
        Enter({ bar });
        EXPECT_EQ(table.Joinable == 1, c.joinable) << c.name;
    }
    ClearSpacingTable(table);
    ResetModelForTest();
    TBar* notes = Bar(0, { 1 });
    Enter({ notes });
    EXPECT_EQ(table.Joinable, 0);
}

TEST_F(SpacingTableTest, StavesOfDifferentRhythmsShareTheirWidths)
{
    // Staff 0: halves at 1 and 65, width 16; staff 1: quarters, width 8.
    TBar* halves = Bar(0, { 1, 65 }, 16);
    for (const auto& e : halves->Elements)
        SetNoteValue(e.get(), 3);
    Enter({ halves, Bar(1, { 1, 33, 65, 97 }, 8) });
    VoiceList()[0]->Bars[0]->Header.NominalLength = 129;
    ComputeSpacing(table, sheet, 0);
    EXPECT_EQ(Times(), (std::vector<double> { 0, 1, 33, 65, 97, 2046 }));
    // Mixed rows: every column takes the widest row with elements at it and
    // at the next column; the last note column is followed by the end.
    EXPECT_EQ(Widths(), (std::vector<int> { 0, 8, 8, 8, 8, 0 }));
}

TEST_F(SpacingTableTest, ANoteDrawnInTheOtherStaffGetsTheRoomItHasInItsOwn)
{
    // A piano beat: the lower staff runs sixteenths at 1, 9, 17 beside an
    // eighth at 17 (width 10) and a quarter at 33 of another layer, and the
    // voice's fourth sixteenth at 25 stands either in its own row or, as a
    // file puts a note in the other staff, alone in a layer of the upper
    // staff, whose sixteenths start at 33.
    for (const bool otherStaff : { false, true }) {
        SCOPED_TRACE(otherStaff ? "fourth sixteenth in the upper staff" : "all in the lower staff");
        ClearSpacingTable(table);
        const int voice = otherStaff ? 2 : 0;
        TBar* upper = Bar(voice, { 1 }, 15);
        for (double t : { 33, 41, 49, 57 })
            SetRelativeWidth(AddElement(upper, KindFirstNote + 10, t, 6), 8);
        TBar* lower = Bar(voice + 1, {}, 8);
        for (double t : { 1, 9, 17 })
            SetRelativeWidth(AddElement(lower, KindFirstNote + 3, t, 6), 8);
        TScoreElement* fourth = AddElement(otherStaff ? upper : lower, KindFirstNote + 16, 25, 6);
        SetRelativeWidth(fourth, 8);
        SetElementLayer(fourth, otherStaff ? 2 : 0);
        TScoreElement* eighth = AddElement(lower, KindFirstNote + 3, 17, 5);
        SetRelativeWidth(eighth, 10);
        SetElementLayer(eighth, 1);
        TScoreElement* quarter = AddElement(lower, KindFirstNote + 3, 33, 4);
        SetRelativeWidth(quarter, 15);
        SetElementLayer(quarter, 1);
        Enter({ upper, lower });
        ComputeSpacing(table, sheet, 0);
        ASSERT_EQ(Times(), (std::vector<double> { 0, 1, 9, 17, 25, 33, 41, 49, 57, 2046 }));
        // Every sixteenth keeps a sixteenth's width; before, the eighth's
        // 10 was shared as 5 and 5 over 17 and 25 when the fourth sixteenth
        // stood in the other staff.
        EXPECT_EQ(Widths(), (std::vector<int> { 0, 8, 8, 8, 8, 8, 8, 8, 8, 0 }));
    }
}

TEST_F(SpacingTableTest, SpaceBeforeAnEventCountsOnlyFromRowsThatSoundedJustBefore)
{
    TBar* upper = Bar(0, { 1, 33 });
    SetSpaceBefore(upper->Elements[1], 4);
    TBar* lower = Bar(1, { 1, 17 });
    SetSpaceBefore(lower->Elements[1], 2);
    Enter({ upper, lower });
    ComputeSpacing(table, sheet, 0);
    ASSERT_EQ(Times(), (std::vector<double> { 0, 1, 17, 33, 2046 }));
    EXPECT_EQ(table.Columns[2].Before, 2);
    // Only the lower staff has an element at 17, and nothing at 33.
    EXPECT_EQ(table.Columns[3].Before, 0);
}

TEST_F(SpacingTableTest, TheGapEstimateDividesByTheSumOfTheGaps)
{
    // Columns at 1, 17, 49, 2046 with widths 6 and 10: a gap of 24 lies
    // between the known gaps 16 (low) and 32 (high).
    table.EventCount = 3;
    table.EventTimes = { 0, 1, 17, 49 };
    table.Columns = { {}, { 0, 6, 0, 0 }, { 0, 10, 0, 0 }, {} };
    // 6 + (10 - 6) x Trunc(24 / (32 + 16)) = 6 + 4 x 0
    EXPECT_EQ(EstimateGapWidth(table, 24), 6);
    // Longer than every gap: no high gap, so the low gap's width alone.
    EXPECT_EQ(EstimateGapWidth(table, 100), 6);
    // Below every gap: no low gap, 0 + (6 - 0) x Trunc(8 / 16) = 0.
    EXPECT_EQ(EstimateGapWidth(table, 8), 0);
    // No column width at all: the rate of the whole bar, guarded at time 0.
    TSpacingTable empty;
    empty.EventCount = 1;
    EXPECT_EQ(EstimateGapWidth(empty, 10), 0);
}

TEST_F(SpacingTableTest, OversizeBarsGrowTheTableInsteadOfOverrunningIt)
{
    TSystemDef& big = Sheet(150);
    for (int v = 0; v < 150; ++v) {
        TBar* bar = Bar(v, {});
        for (int layer = 0; layer < 3; ++layer)
            for (int i = 0; i < 2; ++i)
                SetElementLayer(AddElement(bar, KindFirstNote + 5, 1 + (v * 6 + layer * 2 + i) % 300 * 6.5, 6), layer);
        if (v < 100)
            AddElement(bar, KindDynamics, 3 + v * 19.3);
        AddElement(bar, KindSlurStart, 1);
        AddElement(bar, KindWord, 1);
        SetElementByte(bar->Elements[bar->Elements.Count() - 1], 9, 1);
    }
    for (int v = 0; v < 150; ++v)
        AddBarToSpacing(table, VoiceList()[v]->Bars[0], big, v);
    ComputeSpacing(table, big, 0);
    EXPECT_EQ(table.RowCount, 450);
    EXPECT_GT(table.EventCount, 250);
    EXPECT_EQ(table.EventTimes[static_cast<size_t>(table.EventCount)], 2046.0);
    EXPECT_EQ(table.SpanLists.size(), 150u);
    EXPECT_EQ(table.LyricLists[149].size(), 1u);
    for (int k = 1; k <= table.EventCount; ++k)
        ASSERT_LT(table.EventTimes[static_cast<size_t>(k - 1)], table.EventTimes[static_cast<size_t>(k)]);

    const TSpacingResult kept = TakeSpacingResult(table);
    EXPECT_TRUE(table.SpanLists.empty());
    EXPECT_EQ(kept.SpanLists[7].front().Staff, 7);
    EXPECT_EQ(kept.SpanLists[7].front().Voice, 7);
}

TEST_F(SpacingTableTest, EventsStandWhereTheColumnsWidthsPutThem)
{
    TBar* bar = Bar(0, { 1 }, 10);
    bar->Header.StartBarlineSpacing = { 2, 1, 0 }; // fixed before, after, scaled
    SetSpaceBefore(bar->Elements[0], 3);
    Enter({ bar });
    ComputeSpacing(table, sheet, 0);
    const std::vector<double> xs = SpacingEventPositions(table, 100, 2);
    // Bar start: 100 + 2 x 10; the note: + 1 x 10 after, + 3 x 10 before.
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[0], 120);
    EXPECT_EQ(xs[1], 160);
    EXPECT_EQ(xs[2], 180); // + 10 x stretch 2
}

} // namespace
} // namespace mvd::test
