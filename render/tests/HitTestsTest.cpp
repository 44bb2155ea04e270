// Hit tests over bar columns built by hand: slur points within reach, the
// nearest element of a staff (also one standing between event columns),
// the page item at a height, and the stored form of a dragged slur point.
#include "HitTests.h"

#include "Bar.h"
#include "Layout.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ViewState.h"
#include "Work.h"

#include "ViewWorks.h"

#include <gtest/gtest.h>

#include <memory>

namespace mvd::test {
namespace {

// Every test's column stands at this x, so expected hit points are counted from it.
constexpr int32_t ColumnX = 1000;
constexpr int32_t Head = 40; // HeadShift: slur points stand Head / 2 right of their anchor

class HitTestsTest : public ::testing::Test {
protected:
    // The cursor, view state, stored hit and HeadShift all outlive a single test, so they are
    // reset or swapped here; TearDown restores them in its own order.
    void SetUp() override
    {
        Cursor = TCursorState {};
        ViewState = TViewState {};
        ClearScoreHit();
        savedHeadShift = HeadShift;
        HeadShift = Head;
        // Held by pointer so that TearDown can end the scope after the hit is cleared and before
        // the cursor is reset.
        scope = std::make_unique<TActiveWorkScope>(work);
        for (const char* name : { "Sopran", "Alt" })
            AddViewBar(AddViewVoice(work, name));
        auto column = std::make_unique<TBarColumn>();
        column->X = ColumnX;
        column->Sheet = &work.ConceptSystemDef;
        // One span list per staff. Anchor indexes it by staff, so the staff must be 0 or 1 here.
        column->Spacing.SpanLists.resize(2);
        columns.Items.push_back(std::move(column));
    }
    void TearDown() override
    {
        HeadShift = savedHeadShift;
        ClearScoreHit();
        scope.reset();
        Cursor = TCursorState {};
        ViewState = TViewState {};
    }

    TBarColumn& Column() { return *columns.First(); }
    // Y2 is 560 plus the staff, so the y2 a hit reports shows which staff's anchor was found (560
    // or 561). The returned reference points into a vector and is only good until that list grows
    // again.
    TSpanAnchor& Anchor(int staff, int id, int32_t x, int32_t y, uint8_t kind = KindSlurStart)
    {
        TSpanAnchor a;
        a.Kind = kind;
        a.X = x;
        a.Y = y;
        a.Y2 = 560 + staff;
        a.ElementId = id;
        a.Voice = staff;
        auto& list = Column().Spacing.SpanLists[static_cast<size_t>(staff)];
        list.push_back(a);
        return list.back();
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TBarColumnList columns;
    int32_t savedHeadShift = 0;
};

TEST_F(HitTestsTest, SlurPointsHitWithin19UnitsOfTheirDrawnPoint)
{
    // Drawn at column X + anchor X + its signed offset + HeadShift div 2.
    TSpanAnchor& a = Anchor(0, 7, 100, 500);
    // The high byte holds the sign in bit 6 and the upper part of the magnitude below it; the low
    // byte holds the rest. High 0x40 with low 10 makes -(0 × 256 + 10).
    a.OffsetXHigh = 0x40; // -10
    a.OffsetXLow = 10;
    a.OffsetYHigh = 0x80; // bit 7 is a flag of its own: +3
    a.OffsetYLow = 3;
    // Across: 1000 + 100 - 10 + 40 / 2 = 1110. Down: 500 + 3 = 503.
    const int32_t px = ColumnX + 100 - 10 + Head / 2;
    const int32_t py = 503;
    struct TCase {
        int32_t dx, dy;
        bool hit;
    };
    // The reach is per axis: (-19, 19) still hits though it lies about 27 units away, while 20 on
    // one axis alone misses.
    const TCase cases[] = { { 0, 0, true }, { 19, 0, true }, { 20, 0, false }, { -19, 19, true },
        { -20, 0, false }, { 0, -20, false } };
    for (const TCase& k : cases) {
        TScoreHit hit;
        int32_t y2 = 0;
        EXPECT_EQ(FindElementAtPoint(hit, columns, px + k.dx, y2, py + k.dy), k.hit) << k.dx << "," << k.dy;
        if (k.hit) {
            EXPECT_EQ(hit.ElementId, 7);
            EXPECT_EQ(y2, 560);
        }
    }
    a.Attr6 = 0x40; // an automatic slur has no points to drag
    TScoreHit hit;
    int32_t y2 = 0;
    EXPECT_FALSE(FindElementAtPoint(hit, columns, px, y2, py));
}

TEST_F(HitTestsTest, TheLaterStaffWinsAndWithinAStaffTheFirst)
{
    // Staff 0 holds a slur end exactly on the point and a slur start 5 off; staff 1 holds a slur
    // start 10 to the left and a bracket exactly on the point. Staff 1's slur start wins over
    // staff 0's closer anchor.
    Anchor(0, 1, 100, 500, KindSlurEnd);
    Anchor(0, 2, 105, 505);
    Anchor(1, 3, 90, 495);
    Anchor(1, 4, 100, 500, KindBracketStart); // only slur ends can be dragged
    TScoreHit hit;
    int32_t y2 = 0;
    ASSERT_TRUE(FindElementAtPoint(hit, columns, ColumnX + 100 + Head / 2, y2, 500));
    EXPECT_EQ(hit.ElementId, 3);
    EXPECT_EQ(hit.StaffIndex, 1);
    EXPECT_EQ(hit.Voice, 1);
    EXPECT_EQ(y2, 561);

    // With staff 1 empty, the first anchor of staff 0 wins although the second is also within
    // reach.
    Column().Spacing.SpanLists[1].clear();
    ASSERT_TRUE(FindElementAtPoint(hit, columns, ColumnX + 100 + Head / 2, y2, 500));
    EXPECT_EQ(hit.ElementId, 1);
}

TEST_F(HitTestsTest, ADraggedOffsetIsStoredClampedWithItsSignAndTheFlagBitKept)
{
    TBar* bar = GetBar(0, 0);
    TScoreElement* slur = AddViewSymbol(bar, 1, KindSlurStart, 20);
    // Bit 7 of byte 7 is set so the test can see that storing a new offset keeps it.
    SetElementByte(slur, 7, 0x80);
    TSpanAnchor& a = Anchor(0, slur->Id, 100, 500);
    a.OffsetXHigh = 0x80;
    TScoreHit hit;
    int32_t y2 = 0;
    const int32_t px = ColumnX + 100 + Head / 2;
    ASSERT_TRUE(FindElementAtPoint(hit, columns, px, y2, 500));

    int calls = 0;
    // The drag goes 20000 left and 300 down. X is clamped to a magnitude of 16000 with the sign
    // bit set, and y is stored in bytes 9 and 10 as 1 × 256 + 44 = 300.
    ASSERT_TRUE(StoreDragOffset(columns, px - 20000, 500 + 300, [&](TScoreElement* e) {
        EXPECT_EQ(e, slur);
        EXPECT_EQ(GetElementByte(e, 8), 0); // called before the change
        ++calls;
    }));
    EXPECT_EQ(calls, 1);
    // 16000 = 62 x 256 + 128; bit 6 the sign, bit 7 as it was.
    EXPECT_EQ(GetElementByte(slur, 7), 0x80 + 0x40 + 62);
    EXPECT_EQ(GetElementByte(slur, 8), 128);
    EXPECT_EQ(GetElementByte(slur, 9), 1);
    EXPECT_EQ(GetElementByte(slur, 10), 44);
    EXPECT_EQ(Column().Spacing.SpanLists[0][0].OffsetXHigh, 0x80 + 0x40 + 62);
    // The same place again changes nothing.
    EXPECT_FALSE(StoreDragOffset(columns, px - 20000, 800, [&](TScoreElement*) { ++calls; }));
    EXPECT_EQ(calls, 1);

    // Columns rebuilt without the anchor: the hit finds nothing to write.
    Column().Spacing.SpanLists[0].clear();
    EXPECT_FALSE(StoreDragOffset(columns, px, 500));
    // Clearing the hit and adding the anchor back still stores nothing, since no hit has been
    // found again; byte 8 keeps the 128 written earlier.
    ClearScoreHit();
    Anchor(0, slur->Id, 100, 500);
    EXPECT_FALSE(StoreDragOffset(columns, px, 500));
    EXPECT_EQ(GetElementByte(slur, 8), 128);
}

// Event columns at times 1, 33 and the bar end; a cue note at 17 stands
// between them and is drawn at the column of 33.
TEST_F(HitTestsTest, ElementsBetweenEventColumnsAreFoundWhereTheStaffDrawsThem)
{
    // Three events plus the bar end; the slots and the stretch decide where the columns fall, here
    // x2 lying 140 to the right of x1.
    TSpacingResult& sp = Column().Spacing;
    sp.EventCount = 3;
    sp.EventTimes = { 0.0, 1.0, 33.0, 2046.0 };
    sp.Columns = { TSpacingSlot { 0, 0, 0, 0 }, TSpacingSlot { 2, 10, 0, 0 }, TSpacingSlot { 2, 10, 0, 0 },
        TSpacingSlot { 1, 0, 0, 0 } };
    ViewState.SystemStretch = 12;
    const int32_t x1 = ColumnX + 20;
    const int32_t x2 = x1 + 120 + 20;
    TBar* bar = GetBar(0, 0);
    // By the cases below, a step is 20 units and higher numbers sit higher. The note at 16 is on
    // the staff's 560, so the cue at 20 is at 560 - (20 - 16) × 20 = 480 and the note at 12 at
    // 640.
    TScoreElement* first = AddViewNote(bar, 1, 4, 16);
    TScoreElement* cue = AddViewNote(bar, 17, 5, 20);
    TScoreElement* after = AddViewNote(bar, 33, 4, 12);
    TScoreElement* lower = AddViewNote(GetBar(1, 0), 1, 4, 16);
    // Staff y 560 (700 tenths), the second 560 further; 20 units a step.
    struct TCase {
        const char* name;
        int32_t x, y;
        TScoreElement* found;
        int staff;
        int32_t staffY;
    };
    // A point left of every column still finds the first note, and the second staff is searched
    // 560 units below the first.
    const TCase cases[] = {
        { "first note", x1, 560, first, 0, 560 },
        { "cue note off the columns", x2, 480, cue, 0, 560 },
        { "the note after it", x2, 640, after, 0, 560 },
        { "left of every column", 0, 560, first, 0, 560 },
        { "second staff", x1, 1120, lower, 1, 1120 },
    };
    for (const TCase& k : cases) {
        TScoreHit hit;
        int32_t staffY = 0;
        ASSERT_TRUE(FindStaffAtPoint(hit, columns, k.x, nullptr, staffY, k.y)) << k.name;
        EXPECT_EQ(hit.ElementId, k.found->Id) << k.name;
        EXPECT_EQ(hit.StaffIndex, k.staff) << k.name;
        EXPECT_EQ(staffY, k.staffY) << k.name;
        EXPECT_EQ(hit.Bar, 0) << k.name;
    }
    // A staff the line hides is passed over, and the next one moves up.
    std::vector<TLineStaffEntry> entries(3);
    // With staff 0 hidden, the staff met at y 560 is the second one, so its note is found and its
    // staff y is 560.
    entries[0].HiddenByUser = 1;
    TScoreHit hit;
    int32_t staffY = 0;
    ASSERT_TRUE(FindStaffAtPoint(hit, columns, x1, &entries, staffY, 560));
    EXPECT_EQ(hit.ElementId, lower->Id);
    EXPECT_EQ(staffY, 560);
}

TEST_F(HitTestsTest, SelectingAColumnMovesTheCursorOnlyWhenTheBarIsShown)
{
    TScoreElement* note = AddViewNote(GetBar(1, 0), 1, 4, 16);
    AddViewNote(GetBar(1, 0), 33, 4, 16);
    int32_t size = 0;
    int32_t x = 0;
    Cursor.Taak = 5;
    // Called with 3 instead of 0, the call fails and leaves every cursor field as it was; with 0
    // it succeeds and moves the cursor to the note's column.
    EXPECT_FALSE(SelectBarColumnByNumber(note->Id, 3, 1, size, x, columns));
    EXPECT_EQ(Cursor.Taak, 5);
    EXPECT_EQ(Cursor.Stiak, 0);
    ASSERT_TRUE(SelectBarColumnByNumber(note->Id, 0, 1, size, x, columns));
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 0);
    EXPECT_EQ(Cursor.Syzeizeiger, 1);
    EXPECT_EQ(Cursor.Elak, 0);
    EXPECT_EQ(x, ColumnX);
    EXPECT_EQ(size, 20);
    // The cursor's spacing table points into the column itself.
    EXPECT_EQ(ViewState.CursorSpacingTable, &Column().Spacing);
}

TEST_F(HitTestsTest, TheItemAtAHeightPassesSheetUsesAtThePageStart)
{
    auto& layout = *work.LayoutList.Add(std::make_unique<TLayout>());
    Cursor.CurrentLayout = 0;
    // Five items: set-up, sheet use, line, page text, line. tops holds one value more than there
    // are items.
    for (uint8_t kind : { ItemPageSetup, ItemSheetUse, ItemSystemLine, ItemPageText, ItemSystemLine }) {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = kind;
        layout.Items.Add(std::move(item));
    }
    const std::vector<int32_t> tops = { 100, 120, 130, 400, 400, 700 };
    struct TCase {
        int32_t y;
        int item;
        int32_t top;
    };
    // Above the first top nothing is found. Y 110 and 200 both give the first line at 130, passing
    // the set-up and the sheet use. At 450 the line, the later of the two items at 400, is chosen
    // over the page text.
    const TCase cases[] = { { 50, -1, 0 }, { 110, 2, 130 }, { 200, 2, 130 }, { 450, 4, 400 } };
    for (const TCase& k : cases) {
        int32_t top = 0;
        EXPECT_EQ(FindSystemAtY(0, 6, k.y, top, tops), k.item) << k.y;
        if (k.item >= 0) {
            EXPECT_EQ(top, k.top) << k.y;
        }
    }
}

} // namespace
} // namespace mvd::test
