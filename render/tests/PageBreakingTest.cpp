// Page breaks from item heights (tenths of a point) and the navigation
// between the pages of the current layout.

#include "PageBreaking.h"

#include "LayoutFixture.h"
#include "SystemDefLookups.h"

#include <gtest/gtest.h>

#include <functional>

namespace mvd::test {
namespace {

class PageBreakingTest : public LayoutTest {
public:
    // A page of 100 points without margins holds 1000 tenths; a system of
    // sheet 1 is 100 above and 200 for each of its two staves.
    void Page()
    {
        AddSetup(100);
        AddSheet(1, { 0, 1 }, 100, 200);
    }

    // Heights here are in points, ten tenths each; a whole-page picture is expected to take no
    // room in the page budget.
    void AddPicture(int height, bool wholePage = false)
    {
        TPictureItem picture;
        picture.Height = height;
        picture.WholePage = wholePage ? 1 : 0;
        Add(ItemPicture, picture);
    }

    // Bit 0 of the flags marks a block fixed to a position, which takes no room; a block without
    // it flows and uses its fixed height.
    void AddRichText(int flags, int fixedHeight)
    {
        TTextBlockPlacement block;
        block.Flags = flags;
        block.FixedHeight = fixedHeight;
        block.FixedHeightFlag = 1;
        Add(ItemRichText, block);
    }

    // Indexes count from the setup, so after Page() and Build("[0] [1]") Line(3) is the line of
    // bar 1.
    TSystemLine& Line(int i) { return *Items()[i]->As<TSystemLine>(); }
};

TEST_F(PageBreakingTest, SystemHeightsCountTheStavesALineShows)
{
    struct Case {
        const char* name;
        std::vector<TLineStaffEntry> entries;
        int64_t height;
    };
    // Each entry reads {hidden by the user, hidden as empty, correction}: a shown staff adds its
    // correction, a hidden one drops its 200 and its correction, and the entry after the last
    // staff adds its correction once; e.g. 500 + 30 - 200 = 330.
    const Case cases[] = {
        { "no entries: every staff", {}, 500 },
        { "corrections", { { 0, 0, 30 }, { 0, 0, -10 } }, 520 },
        { "hidden by the user", { { 0, 0, 30 }, { 1, 0, 50 } }, 330 },
        { "hidden as empty", { { 0, 1, 30 } }, 300 },
        { "the entry after the last staff", { {}, {}, { 0, 0, 70 } }, 570 },
        { "entries past that one", { {}, {}, { 0, 0, 70 }, { 0, 0, 1000 } }, 570 },
    };
    Page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemLine line;
        line.StaffEntries = c.entries;
        EXPECT_EQ(GetSystemBudgetHeight(line, Items()[1]->Sheet()), c.height);
    }
    // With no sheet to read there is nothing to add, so the budget is 0.
    EXPECT_EQ(GetSystemBudgetHeight(TSystemLine {}, nullptr), 0);
}

TEST_F(PageBreakingTest, BreaksFallWhereTheItemsPassTheUsableHeight)
{
    struct Case {
        const char* name;
        std::function<void(PageBreakingTest&)> build;
        const char* after;
    };
    // With Page() a system is 500 tenths, so two of them take the 1000 tenths of the page exactly
    // and the third starts a new page.
    const Case cases[] = {
        { "two systems fill a page exactly", [](auto& t) { t.Build("[0] [1] [2]"); }, "P S [0] [1] / [2]" },
        { "hidden staves take no height",
            [](auto& t) {
                t.Build("[0] [1]");
                t.Line(3).StaffEntries = { {}, { 1, 0, 0 } };
                t.AddSpace(200);
            },
            "P S [0] [1] V" },
        { "staves hidden as empty neither",
            [](auto& t) {
                t.Build("[0] [1]");
                t.Line(3).StaffEntries = { { 0, 1, 0 } };
                t.AddSpace(200);
            },
            "P S [0] [1] V" },
        { "old automatic breaks go", [](auto& t) { t.Build("[0] / [1] / / [2]"); }, "P S [0] [1] / [2]" },
        { "a manual break stays and restarts the page", [](auto& t) { t.Build("[0] // [1] [2] [3]"); },
            "P S [0] // [1] [2] / [3]" },
        { "margins shorten the page",
            [](auto& t) {
                // 30 points off the top leave 700 tenths, room for one system of 500 only.
                t.Items()[0]->template As<TPageSetup>()->TopMargin = 30;
                t.Build("[0] [1]");
            },
            "P S [0] / [1]" },
        { "a break moves in front of the indents before it", [](auto& t) { t.Build("[0] [1] I I [2]"); },
            "P S [0] [1] / I I [2]" },
        { "a picture of 100 points is 1000 tenths",
            [](auto& t) {
                t.AddPicture(100);
                t.AddSpace(1);
            },
            "P S G / V" },
        { "a whole-page picture takes no room",
            [](auto& t) {
                t.Build("[0] [1]");
                // The two systems already fill the page, yet the picture stays on it.
                t.AddPicture(100, true);
            },
            "P S [0] [1] G" },
        { "a rich-text block at a fixed position takes no room",
            [](auto& t) {
                t.AddRichText(1, 100);
                t.AddSpace(1000);
            },
            "P S R V" },
        { "a flowing block for odd pages takes its height",
            [](auto& t) {
                t.AddRichText(2, 50); // 400 model units are 500 tenths
                t.AddSpace(500);
                t.AddSpace(1);
            },
            "P S R V / V" },
        { "a line of no sheet is 0 high",
            [](auto& t) {
                t.Build("[0] [1] [2]");
                // Sheet 9 does not exist, so this line counts 0 and all three fit on one page.
                t.Line(4).BarEntries[0].SheetId = 9;
            },
            "P S [0] [1] [2]" },
        { "a set-up item changes the page height",
            [](auto& t) {
                t.Build("[0] [1] //");
                // The new setup makes later pages 500 tenths high, one system each; being after a
                // manual break, it sits at the head of the new page.
                t.AddSetup(50);
                t.Build("[2] [3]");
            },
            "P S [0] [1] // P [2] / [3]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items().Clear();
        Page();
        c.build(*this);
        // The index is passed by reference and moved to follow its item; 0 is the setup, which
        // never moves.
        int32_t index = 0;
        ComputePageBreaks(Items(), index);
        EXPECT_EQ(Describe(), c.after);
    }
}

TEST_F(PageBreakingTest, AnOversizeSystemStandsAloneAndLaterPagesKeepTheirHeight)
{
    Page();
    // One staff of 3000 tenths, three times the page, so even halved to 1500 it cannot fit.
    AddSheet(2, { 0 }, 0, 3000);
    Build("[0] [5] [1] [2] [3]");
    // Item 4 is the line of bar 5, which now uses the oversize sheet.
    Line(4).BarEntries[0].SheetId = 2;
    int32_t index = 0;
    ComputePageBreaks(Items(), index);
    EXPECT_EQ(Describe(), "P S S [0] / [5] / [1] [2] / [3]");
    // Its sheet was scaled down as far as it goes: half, still too tall.
    EXPECT_EQ(FindSheetInItems(Items(), 2)->Staves[0]->Distance, 1500);

    // At the top of a page it opens no empty page before it.
    Items().Clear();
    Page();
    AddSheet(2, { 0 }, 0, 3000);
    // Here the oversize line is the first on the page, so the break goes only after it.
    Build("[5] [0]");
    Line(3).BarEntries[0].SheetId = 2;
    ComputePageBreaks(Items(), index);
    EXPECT_EQ(Describe(), "P S S [5] / [0]");
}

TEST_F(PageBreakingTest, TheKeptIndexFollowsItsItem)
{
    struct Case {
        const char* before;
        int32_t index;
        const char* after;
        int32_t kept;
    };
    const Case cases[] = {
        { "[0] / [1]", 4, "P S [0] [1]", 3 },        // a break before it goes
        { "[0] [1] [2]", 4, "P S [0] [1] / [2]", 5 }, // one comes before it
        { "[0] [1] [2]", 3, "P S [0] [1] / [2]", 3 }, // one comes after it
        { "[0] [1] I [2]", 4, "P S [0] [1] / I [2]", 5 }, // the indent moves behind the break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Items().Clear();
        Page();
        Build(c.before);
        // The cases pick the line or indent at index 4 or 3 and expect the index of that same item
        // once breaks are added or removed.
        int32_t index = c.index;
        ComputePageBreaks(Items(), index);
        EXPECT_EQ(Describe(), c.after);
        EXPECT_EQ(index, c.kept);
    }
}

TEST_F(PageBreakingTest, PagesAreCountedFromTheFirstPageNumberAndABlankPageKeepsItsPlace)
{
    // The third argument makes the first page number 5, so the four pages are 5 to 8.
    AddSetup(100, 500, 5);
    AddSheet(1, { 3, 4 });
    Build("[0] / [1] / / [2]"); // pages 5, 6, 7 (blank) and 8
    EXPECT_EQ(CountPages(Items()), 4);
    // The first break stands at index 3, so a bound of 100 finds it and a bound of 2 does not.
    EXPECT_EQ(FindItemOfType(ItemPageBreak, Items(), 100), 3);
    EXPECT_EQ(FindItemOfType(ItemPageBreak, Items(), 2), -1);
    EXPECT_EQ(FindItemOfType(ItemPicture, Items(), 100), -1);

    // The blank page 7 has no item of its own and starts at the first of the two breaks; pages
    // outside 5 to 8 give -1.
    const std::vector<std::pair<int, int>> starts = { { 4, -1 }, { 5, 2 }, { 6, 4 }, { 7, 5 }, { 8, 7 }, { 9, -1 } };
    for (auto [page, start] : starts)
        EXPECT_EQ(FindPageStartItem(page), start) << "page " << page;
    // A break item belongs to the page it opens, and an index past the end falls on the last page;
    // layout 1 does not exist and gives -1.
    const std::vector<std::pair<int, int>> numbers = { { 0, 5 }, { 2, 5 }, { 3, 6 }, { 5, 7 }, { 6, 8 }, { 99, 8 } };
    for (auto [item, page] : numbers)
        EXPECT_EQ(GetItemPageNumber(0, item), page) << "item " << item;
    EXPECT_EQ(GetItemPageNumber(1, 0), -1);

    // Going to the first page moves the cursor to the first line, restores the saved staff index
    // into Stiak and then clears both saved values.
    Layout().SavedStaffIndex = 3;
    Cursor.Syzeizeiger = 2;
    EXPECT_EQ(GoToFirstLayoutPage(), 5);
    EXPECT_EQ(Cursor.aktzeile, 2);
    EXPECT_EQ(Cursor.Stiak, 3);
    EXPECT_EQ(Layout().SavedStaffIndex, 0);
    EXPECT_EQ(Cursor.Syzeizeiger, 0);

    struct Step {
        const char* name;
        std::function<int()> go;
        int page;
        int32_t item;
        int32_t bar;
    };
    // Moves never leave the range of pages: past the last or before the first, the page and cursor
    // stay where they were; the blank page keeps the bar of the page before it.
    const Step steps[] = {
        { "next", [] { return GoToNextLayoutPage(5); }, 6, 4, 1 },
        { "next to the blank page", [] { return GoToNextLayoutPage(6); }, 7, 5, 1 },
        { "next after it", [] { return GoToNextLayoutPage(7); }, 8, 7, 2 },
        { "beyond the last", [] { return GoToNextLayoutPage(8); }, 8, 7, 2 },
        { "previous", [] { return GoToPreviousLayoutPage(6); }, 5, 2, 0 },
        { "before the first", [] { return GoToPreviousLayoutPage(5); }, 5, 2, 0 },
        { "last", [] { return GoToLastLayoutPage(5); }, 8, 7, 2 },
        { "a given page", [] { GoToLayoutPage(6); return 0; }, 0, 4, 1 },
        { "a page that does not exist", [] { GoToLayoutPage(40); return 0; }, 0, 4, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.go(), s.page);
        EXPECT_EQ(Cursor.aktzeile, s.item);
        EXPECT_EQ(Cursor.Taak, s.bar);
    }
}

TEST_F(PageBreakingTest, PagingPutsTheCursorOnTheFirstNoteOrRestOfTheLine)
{
    // A syllable sorted before the first note would switch the keyboard to
    // lyrics when paging selects it; a bar without notes keeps element 0.
    AddSetup(100, 500, 1);
    AddSheet(1, { 0 }, 0, 0, 3);
    TTakteListe& bars = VoiceList()[0]->Bars;
    // Bar 1 holds a word, a slur start and a note in that order, so paging must pick element 2;
    // bar 2 holds only a word and keeps element 0.
    AddElement(bars[1], KindWord, 1);
    AddElement(bars[1], KindSlurStart, 1);
    AddElement(bars[1], KindFirstNote + 20, 1);
    AddElement(bars[2], KindWord, 1);
    Build("[0] / [1] / [2]");
    EXPECT_EQ(GoToNextLayoutPage(1), 2);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Cursor.Elak, 2);
    EXPECT_EQ(GoToLastLayoutPage(2), 3);
    EXPECT_EQ(Cursor.Taak, 2);
    EXPECT_EQ(Cursor.Elak, 0);
}

TEST_F(PageBreakingTest, ALayoutWithoutBreaksIsOnePage)
{
    AddSetup(100, 500, 1);
    AddSheet(1, { 0 });
    AddSheet(2, { 0 });
    Build("[0] [1]");
    // Both sheets are items 1 and 2, so the only page starts at the first line, item 3.
    EXPECT_EQ(FindPageStartItem(1), 3);
    EXPECT_EQ(FindPageStartItem(2), -1);
    EXPECT_EQ(GoToLastLayoutPage(1), 1);
    EXPECT_EQ(Cursor.aktzeile, 3) << "the first line of the list";

    // With no current layout there is no page start, and paging returns the page it was given.
    Cursor.CurrentLayout = -1;
    EXPECT_EQ(FindPageStartItem(1), -1);
    EXPECT_EQ(GoToNextLayoutPage(1), 1);
}

} // namespace
} // namespace mvd::test
