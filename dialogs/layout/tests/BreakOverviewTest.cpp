// The break overview: the elements built from item lists, the selection
// and hit testing, the commands on the list, the break transfer, and the
// form with its keys, modes and opener.
#include "../../kit/tests/DialogTestSupport.h"

#include "BreakOverview.h"
#include "BufferList.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "PageBreaking.h"
#include "PageItemDialogs.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "UmbruchuebersichtForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <sstream>

namespace mvd::test {
namespace {

// Item lists in a few letters ------------------------------------------------

std::unique_ptr<TLayoutItem> Item(uint8_t kind, TLayoutItemPayload payload)
{
    // Sets the kind byte and the payload separately, so nothing here checks that they match; each
    // caller below pairs a kind constant with the payload type it expects.
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

std::unique_ptr<TLayoutItem> SheetItem(int id, int voice, const std::string& name = "Bogen")
{
    // Builds a sheet definition with exactly one staff on the given voice. The id is narrowed to a
    // byte, so ids above 255 would wrap. The name defaults to "Bogen", which the single-bar dialog
    // test reads back as the sheet name.
    auto sheet = CreateItemSystemDef();
    sheet->Id = static_cast<uint8_t>(id);
    sheet->Name = name;
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = voice;
    sheet->Staves.Add(std::move(staff));
    return Item(ItemSheetUse, std::move(sheet));
}

// Width and rest count default to zero. The expectations below show that a nonzero BarsCovered
// turns the cell's text into "[8x]", and that a NaturalWidth of 55 gives a cell 55 pixels wide.
TBarEntry Entry(int bar, int sheet = 1, int width = 0, int rest = 0)
{
    TBarEntry e;
    e.SheetId = static_cast<uint8_t>(sheet);
    e.Bar = static_cast<int16_t>(bar);
    e.NaturalWidth = static_cast<uint16_t>(width);
    e.BarsCovered = static_cast<uint16_t>(rest);
    return e;
}

std::unique_ptr<TLayoutItem> Line(std::vector<int> bars, uint8_t end = 10, int sheet = 1)
{
    // Every bar of the line goes on the same sheet. The end byte defaults to 10, and ListSignature
    // prints "!" only for ends above 10, so the 13 passed by several tests marks a fixed end.
    TSystemLine line;
    for (int b : bars)
        line.BarEntries.push_back(Entry(b, sheet));
    // BarEntryCount is a separate field from the vector, so it is set to the vector's size here to
    // keep the line consistent for the code under test.
    line.BarEntryCount = static_cast<int32_t>(bars.size());
    line.LineEnd = end;
    return Item(ItemSystemLine, std::move(line));
}

std::unique_ptr<TLayoutItem> LineOf(std::vector<TBarEntry> entries)
{
    TSystemLine line;
    // Takes prepared entries, so one line can mix sheets, widths and rest counts; the end byte is
    // left at the payload's default.
    line.BarEntries = std::move(entries);
    line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
    return Item(ItemSystemLine, std::move(line));
}

std::unique_ptr<TLayoutItem> Break(bool manual, uint8_t balance = 0)
{
    // The manual flag becomes 1 or 0, the balance is passed through unchanged, and the third field
    // stays 0.
    return Item(ItemPageBreak, TPageBreakItem { static_cast<uint8_t>(manual ? 1 : 0), balance, 0 });
}

std::unique_ptr<TLayoutItem> Mark(int movement)
{
    TSectionMarker mark;
    // Narrowed to a byte. The expectations show Mark(0) as a mark for all movements and Mark(3) as
    // a mark for movement 3.
    mark.Number = static_cast<uint8_t>(movement);
    return Item(ItemSectionMarker, mark);
}

std::unique_ptr<TLayoutItem> Space(int tenths)
{
    TVerticalSpace space;
    // Given in tenths: the expectations show Space(125) as "12 pt" and Space(10) as "1 pt", so the
    // shown value drops the fraction.
    space.Space = tenths;
    return Item(ItemVerticalSpace, space);
}

std::unique_ptr<TLayoutItem> Block(const std::string& text, bool margin = false, int firstPage = 1)
{
    TTextBlockPlacement block;
    block.Flags = margin ? 1 : 0;
    block.FirstPage = firstPage;
    // Wraps the text in a minimal RTF document, which ListSignature reads back through
    // RichTextPlainText. Text containing backslashes or braces would be read as RTF control syntax
    // rather than as plain text.
    const std::string rtf = "{\\rtf1\\ansi " + text + "}";
    block.Document.assign(rtf.begin(), rtf.end());
    return Item(ItemRichText, std::move(block));
}

std::unique_ptr<TLayoutItem> Picture(int height)
{
    TPictureItem picture;
    // Only the height is set; the expectations show it as "Bild: N pt" with N unchanged.
    picture.Height = height;
    return Item(ItemPicture, std::move(picture));
}

std::unique_ptr<TLayoutItem> PageSetupItem(int firstPage)
{
    TPageSetup setup;
    // The page size is fixed, so set-ups made here differ only in their first page number.
    setup.PageWidth = 595;
    setup.PageHeight = 842;
    setup.FirstPage = static_cast<uint16_t>(firstPage);
    return Item(ItemPageSetup, setup);
}

using TItems = std::vector<std::unique_ptr<TLayoutItem>>;

void Fill(TLayoutItemList& list, TItems items)
{
    // Items are moved in order, which leaves the vector holding empty pointers afterwards.
    for (auto& item : items)
        list.Add(std::move(item));
}

// The elements row by row: buttons "bN", row texts "rN:text", cells
// "[text]", bar marks "mN", outline marks "oN".
std::string Signature(const TOverviewResult& result)
{
    // top starts at -1, so the first element gets no separator. After that, elements sharing a Top
    // are joined by a space, and " | " is written whenever Top changes. This assumes the elements
    // arrive row by row; a row that comes back after another one would start a new group.
    std::ostringstream out;
    int top = -1;
    for (const TOverviewItem& e : result.Elements) {
        if (e.Top != top && top >= 0)
            out << " | ";
        else if (top >= 0)
            out << ' ';
        top = e.Top;
        // The default branch prints outline marks, and it would also print any other kind not
        // listed here.
        switch (e.Kind) {
        case OverviewButton:
            out << 'b' << e.VoiceOrIndex;
            break;
        case OverviewRowText:
            out << 'r' << e.VoiceOrIndex << ':' << e.Text;
            break;
        case OverviewBarCell:
            out << '[' << e.Text << ']';
            break;
        case OverviewBarMark:
            out << 'm' << e.VoiceOrIndex;
            break;
        // Outline marks carry their number in Text, not in VoiceOrIndex, which is why this branch
        // prints Text.
        default:
            out << 'o' << e.Text;
        }
    }
    return out.str();
}

// The list in letters: G set-up, D sheet, L[bars] lines ("!" fixed end),
// P manual and p automatic breaks, M marks, S spaces, T text blocks, B
// pictures.
std::string ListSignature(const TLayoutItemList& items)
{
    std::ostringstream out;
    for (const auto& item : items) {
        // tellp is still 0 only before the first item, so every later item is preceded by one
        // space. An item matching none of the branches still leaves that space behind.
        if (out.tellp() > 0)
            out << ' ';
        // The checks run in this order, so lines, breaks, marks and the other payloads are
        // recognised before the generic Sheet() test.
        if (const auto* line = item->As<TSystemLine>()) {
            out << 'L';
            for (size_t k = 0; k < line->BarEntries.size(); ++k)
                out << (k ? "," : "") << line->BarEntries[k].Bar;
            // The Line helper's default end of 10 prints nothing, while 13 prints "!".
            if (line->LineEnd > 10)
                out << '!';
        } else if (const auto* pageBreak = item->As<TPageBreakItem>()) {
            out << (pageBreak->Manual ? 'P' : 'p');
        } else if (item->Kind == ItemSectionMarker) {
            out << 'M';
        } else if (item->As<TVerticalSpace>()) {
            out << 'S';
        } else if (const auto* block = item->As<TTextBlockPlacement>()) {
            // Prints the block's plain text after the letter, so two blocks with the same text but
            // different placements look the same here.
            out << 'T' << RichTextPlainText(block->Document);
        } else if (item->As<TPageSetup>()) {
            out << 'G';
        } else if (item->Sheet()) {
            out << 'D';
        } else if (item->As<TPictureItem>()) {
            out << 'B';
        }
    }
    return out.str();
}

class BreakOverviewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The tests treat bar 19 as the last bar of this voice: the single-bar dialog keeps its
        // old value for bar 20 and accepts 19.
        AddVoice(20); // voice 1
    }
    // Options with the outline marks and everything else on.
    TOverviewOptions AllOn() const
    {
        // Only OutlineMarks is switched on. The other display options are already on by default,
        // as the bar-mark test shows by switching three of them off to hide the marks.
        TOverviewOptions o;
        o.OutlineMarks = true;
        return o;
    }
    TLayoutItemList list;
};

// Building ---------------------------------------------------------------------

TEST_F(BreakOverviewTest, RowsButtonsAndTextsFollowTheItemKinds)
{
    struct Case {
        const char* name;
        std::function<TItems()> items;
        std::function<void(TOverviewOptions&)> options;
        int mode;
        std::string expected;
    };
    // The default options edit, used by cases that keep every option at its default.
    const auto none = [](TOverviewOptions&) {};
    // Musical numbers 0 for bars 11 and 12 make the musical-count case show only the sheet letter,
    // "[B] [B]".
    VoiceList()[1]->Bars[11]->Header.BarNumber = 0;
    VoiceList()[1]->Bars[12]->Header.BarNumber = 0;
    const std::vector<Case> cases = {
        { "empty list", [] { return TItems(); }, none, OverviewLayoutMode, "" },
        { "automatic and manual page breaks",
            [] {
                TItems l;
                l.push_back(PageSetupItem(1));
                l.push_back(SheetItem(1, 1));
                l.push_back(Line({ 0, 1 }));
                l.push_back(Break(false));
                l.push_back(Line({ 2 }));
                // A manual break with balance 2. Its row shows different texts from the automatic
                // break above, and the page number in each break row counts up from the set-up's
                // first page.
                l.push_back(Break(true, 2));
                l.push_back(Line({ 3 }));
                return l;
            },
            none, OverviewLayoutMode,
            "b3 b2 [A 1] [A 2] b1 b9 | r0:Seite 2     Umbruch auto r1:Ausgleich Seitenvorgabe"
            " | b3 b2 b0 [A 3] b1 b9 | b3 b2 b5 b4 r0:Seite 3     Umbruch fix r1:ohne Seitenausgleich "
            " | b3 b2 b0 [A 4] b1 b9" },
        { "no pull button after a fixed end",
            [] {
                TItems l;
                l.push_back(SheetItem(1, 1));
                // The fixed end (13) on the first line means the second row has no b0, the pull
                // button; the third row, after a normal end, has one again.
                l.push_back(Line({ 0 }, 13));
                l.push_back(Line({ 1 }));
                l.push_back(Line({ 2 }));
                return l;
            },
            none, OverviewLayoutMode, "b3 b2 [A 1] b8 b1 | b3 b2 [A 2] b1 b9 | b3 b2 b0 [A 3] b1 b9" },
        { "fixed ends not shown: every line but the first pulls",
            [] {
                TItems l;
                l.push_back(SheetItem(1, 1));
                l.push_back(Line({ 0 }, 13));
                l.push_back(Line({ 1 }));
                return l;
            },
            [](TOverviewOptions& o) { o.FixedEnds = false; }, OverviewLayoutMode,
            "b3 b2 [A 1] b1 | b3 b2 b0 [A 2] b1 b9" },
        { "marks, spaces, pictures and text blocks; margin lines get no row",
            [] {
                TItems l;
                l.push_back(Mark(0));
                // A margin line produces no row at all, while the flowing block further down gets
                // a row whose text is cut at a fixed length.
                l.push_back(Block("Randzeile", true));
                l.push_back(Space(125));
                l.push_back(Mark(3));
                l.push_back(Picture(144));
                l.push_back(Block("Ein recht langer Textblock mit Worten"));
                return l;
            },
            none, OverviewLayoutMode,
            "b3 b2 b4 r3:MARKE f\xFCr alle S\xE4tze | b3 b2 b5 b4 r4:Leerraum 12 pt | b3 b2 b5 b4 r3:MARKE f\xFCr Satz 3"
            " | b3 b2 r5:Bild: 144 pt | b3 b2 b5 r2:Ein recht langer Textbloc" },
        { "template mode: text-block buttons, no formatting button",
            [] {
                TItems l;
                l.push_back(SheetItem(1, 1));
                auto line = Line({ 0 });
                // In template mode rows start with b6. The last row, the space, has no b6, which
                // is the difference from the rows above it.
                line->As<TSystemLine>()->StaffEntries.push_back({ 1, 0, 0 });
                l.push_back(std::move(line));
                l.push_back(Break(false));
                l.push_back(Mark(1));
                l.push_back(Picture(10));
                l.push_back(Space(10));
                return l;
            },
            none, OverviewTemplateMode,
            "b6 b3 b2 [A 1] b1 b9 | b6 r0:Seite 1     Umbruch auto r1:Ausgleich Seitenvorgabe"
            " | b6 b3 b2 b5 b4 r3:MARKE f\xFCr Satz 1 | b6 b3 b2 r5:Bild: 10 pt | b3 b2 b5 r4:Leerraum 1 pt" },
        { "layout mode: formatting button on a line with a special staff",
            [] {
                TItems l;
                l.push_back(SheetItem(1, 1));
                auto line = Line({ 0 });
                line->As<TSystemLine>()->StaffEntries.push_back({ 0, 0, 0 });
                l.push_back(std::move(line));
                auto corrected = Line({ 1 });
                // A staff entry with a nonzero third value makes the second line show b7, the
                // formatting button; the all-zero entry on the first line shows none.
                corrected->As<TSystemLine>()->StaffEntries.push_back({ 0, 0, -30 });
                l.push_back(std::move(corrected));
                return l;
            },
            none, OverviewLayoutMode, "b3 b2 [A 1] b1 b9 | b3 b2 b0 b7 [A 2] b1 b9" },
        { "running count, musical count and multi-bar rests",
            [] {
                TItems l;
                l.push_back(SheetItem(2, 1));
                // Sheet id 2 shows the letter B. With the running count, bar 11 appears as "B 12",
                // and the 8-bar rest replaces the second cell's text with "[8x]".
                l.push_back(LineOf({ Entry(11, 2), Entry(12, 2, 0, 8) }));
                return l;
            },
            none, OverviewLayoutMode, "b3 b2 [B 12] [8x] b1 b9" },
        { "musical count without a musical number shows the letter",
            [] {
                TItems l;
                l.push_back(SheetItem(2, 1));
                l.push_back(LineOf({ Entry(11, 2), Entry(12, 2, 0, 8) }));
                return l;
            },
            [](TOverviewOptions& o) {
                o.RunningCount = false;
                o.RestBars = false;
            },
            OverviewLayoutMode, "b3 b2 [B] [B] b1 b9" },
        { "a missing sheet and a bar beyond the voice",
            [] {
                TItems l;
                l.push_back(SheetItem(1, 1));
                // Sheet 9 is not defined, so its cell text is empty. Bar 500 lies beyond the voice
                // and still shows its running number 501.
                l.push_back(LineOf({ Entry(3, 9), Entry(500, 1) }));
                return l;
            },
            none, OverviewLayoutMode, "b3 b2 [] [A 501] b1 b9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh list and default options, so no case depends on an earlier one.
        TLayoutItemList items;
        Fill(items, c.items());
        TOverviewOptions options;
        c.options(options);
        EXPECT_EQ(Signature(BuildBreakOverview(items, options, c.mode)), c.expected);
    }
}

TEST_F(BreakOverviewTest, StatisticsCountLinesAndPages)
{
    // An empty list counts zero lines but still one page.
    EXPECT_EQ(BuildBreakOverview(list, {}, OverviewLayoutMode).Lines, 0);
    EXPECT_EQ(BuildBreakOverview(list, {}, OverviewLayoutMode).Pages, 1);
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0 }));
        l.push_back(Break(false));
        l.push_back(Line({ 1 }));
        l.push_back(Break(true));
        return l;
    }());
    // Two lines plus two break rows make four rows. The manual break after the last line still
    // starts a third page, and the height is four rows less one pixel.
    const TOverviewResult r = BuildBreakOverview(list, {}, OverviewLayoutMode);
    EXPECT_EQ(r.Lines, 2);
    EXPECT_EQ(r.Pages, 3);
    EXPECT_EQ(r.Height, 4 * OverviewRowHeight - 1);
}

TEST_F(BreakOverviewTest, BarMarksAndCellWidths)
{
    TVoice* v = VoiceList()[1];
    // Each bar gets its own end barline kind. The m marks in the expected signature are read off
    // this table together with the flags set below.
    const std::vector<int> ends = { 0, 1, 6, 2, 3, 4, 5, 7 };
    std::vector<TBarEntry> entries;
    for (size_t k = 0; k < ends.size(); ++k) {
        v->Bars[static_cast<int>(k)]->Header.EndBarline = static_cast<uint8_t>(ends[k]);
        entries.push_back(Entry(static_cast<int>(k)));
    }
    v->Bars[0]->Header.SectionFlags = 1;
    v->Bars[1]->Header.StartBarline = 2;
    v->Bars[2]->Header.OutlineMark = 12;
    // A natural width of 55 replaces the default 30 for the fourth cell, as the widths below show.
    entries[3].NaturalWidth = 55;
    entries[4].BarsCovered = 8;
    Fill(list, [&] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(LineOf(entries));
        return l;
    }());
    const TOverviewResult r = BuildBreakOverview(list, AllOn(), OverviewLayoutMode);
    EXPECT_EQ(Signature(r), "b3 b2 m5 [A 1] m0 [A 2] o12 [A 3] [A 4] m1 [8x] m3 [A 6] m2 [A 7] m1 [A 8] m3 b1 b9");
    std::vector<int> widths;
    for (const TOverviewItem& e : r.Elements)
        if (e.Kind != OverviewButton)
            widths.push_back(e.Right - e.Left + 1);
    // Marks are 12 pixels wide, the outline mark 24, cells 30 unless a natural width is given, and
    // the rest cell 40.
    EXPECT_EQ(widths, (std::vector<int> { 12, 30, 12, 30, 24, 30, 55, 12, 40, 12, 30, 12, 30, 12, 30, 12 }));
    // Elements 0 and 1 are the two buttons, so element 2, here the movement-start mark, is the
    // first element after the buttons; it starts at x 190.
    EXPECT_EQ(r.Elements[2].Left, 190);
    // Counting b3, b2, m5, A1, m0, A2, o12, A3, A4 and m1 gives index 10 for the rest cell.
    const TOverviewItem& rest = r.Elements[10];
    EXPECT_EQ(rest.RestCount, 8);
    // Nothing but the cells is shown with every option off.
    TOverviewOptions off;
    // With these three off, and outline marks off by default, only the cells remain. The rest cell
    // then shows its bar as "[A 5]".
    off.MovementStarts = off.Barlines = off.RestBars = false;
    EXPECT_EQ(Signature(BuildBreakOverview(list, off, OverviewLayoutMode)),
        "b3 b2 [A 1] [A 2] [A 3] [A 4] [A 5] [A 6] [A 7] [A 8] b1 b9");
}

// Selection, hit testing and hints ----------------------------------------------

TEST_F(BreakOverviewTest, SelectionFollowsBarAndVoice)
{
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1, "Partitur"));
        // A second sheet on voice 0, so the same bar number can appear on another voice.
        l.push_back(SheetItem(2, 0));
        l.push_back(Line({ 0, 1 }));
        l.push_back(LineOf({ Entry(1, 2), Entry(1, 1) }));
        return l;
    }());
    TOverviewResult r = BuildBreakOverview(list, {}, OverviewLayoutMode);
    // Nothing is selected after building, which is reported as (-1, -1).
    EXPECT_EQ(GetSelectedOverviewBar(r.Elements), std::make_pair(-1, -1));
    SelectOverviewBar(r.Elements, 1, 1);
    int selected = 0;
    for (const TOverviewItem& e : r.Elements)
        selected += e.Selected;
    // Bar 1 is selected on both lines where it appears on sheet 1. Entry(1, 2) is on sheet 2,
    // whose voice is 0, so it stays unselected.
    EXPECT_EQ(selected, 2); // bar 1 of voice 1 shows twice, voice 0's bar 1 not
    EXPECT_EQ(GetSelectedOverviewBar(r.Elements), std::make_pair(1, 1));
    // A negative bar is ignored and leaves the previous selection in place.
    SelectOverviewBar(r.Elements, -1, 1); // ignored
    EXPECT_EQ(GetSelectedOverviewBar(r.Elements), std::make_pair(1, 1));

    // (190, 0) is the top-left pixel of the first row's first cell.
    const std::vector<int> hits = OverviewHitsAt(r.Elements, 190, 0);
    ASSERT_EQ(hits.size(), 1u);
    const TOverviewItem& cell = r.Elements[static_cast<size_t>(hits[0])];
    // The musical number is set after building, yet the hint shows #7, so OverviewHint reads the
    // bar when it is called.
    VoiceList()[1]->Bars[0]->Header.BarNumber = 7;
    EXPECT_EQ(OverviewHint(cell), "Takt \xA7" "1/#7\nLOB: Partitur");
    // 219 and 19 are the cell's right and bottom edges, 190 + 30 - 1 and 20 - 1, so both edges
    // count as inside.
    EXPECT_TRUE(OverviewHitsAt(r.Elements, 219, 19).size() == 1); // bounds included
    // x 185 lies in the gap between the buttons and the cells.
    EXPECT_TRUE(OverviewHitsAt(r.Elements, 185, 5).empty());
    EXPECT_EQ(OverviewHint(r.Elements[0]), "Seitenumbruch einf\xFCgen");
}

TEST_F(BreakOverviewTest, MouseDownSelectsCellsAndRunsButtons)
{
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0, 1 }));
        l.push_back(Line({ 2, 3 }));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    o.Rebuild();
    // Row height 20 puts y 25 on the second row, and x 225 falls in 220..249, the second cell, bar
    // 3.
    o.MouseDown(225, 25); // second cell of the second line
    EXPECT_EQ(GetSelectedOverviewBar(o.Overview.Elements), std::make_pair(3, 1));
    ASSERT_NE(o.ClickedElement(), nullptr);
    EXPECT_EQ(o.ClickedElement()->Kind, OverviewBarCell);
    // Clicking this button pushes bar 1 into the next line, and the selection made before is kept.
    o.MouseDown(150, 5); // button 1 of the first line
    EXPECT_EQ(ListSignature(list), "D L0 L1,2,3");
    EXPECT_EQ(GetSelectedOverviewBar(o.Overview.Elements), std::make_pair(3, 1));
    o.MouseDown(185, 5); // between the buttons and the cells
    // A click in the gap clears the clicked element, so the key command below has nothing to act
    // on.
    EXPECT_EQ(o.ClickedElement(), nullptr);
    o.PushBarKey(); // nothing clicked: nothing moves
    EXPECT_EQ(ListSignature(list), "D L0 L1,2,3");
}

// Commands ---------------------------------------------------------------------

TEST_F(BreakOverviewTest, CommandsChangeTheList)
{
    struct Case {
        const char* name;
        std::function<TItems()> items;
        std::function<void(TBreakOverview&)> run;
        std::string expected;
        int questions;
    };
    // In these lists the second argument to RunButton is the item index: 1 is L0,1, 2 the mark, 3
    // the space, 4 L2,3 and 5 L4.
    const auto lines = [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0, 1 }));
        l.push_back(Mark(1));
        l.push_back(Space(100));
        l.push_back(Line({ 2, 3 }));
        l.push_back(Line({ 4 }));
        return l;
    };
    // Two lines of two bars around a page break.
    const auto broken = [](bool manual) {
        return [manual] {
            TItems l;
            l.push_back(SheetItem(1, 1));
            l.push_back(Line({ 0, 1 }));
            l.push_back(Break(manual));
            l.push_back(Line({ 2, 3 }));
            return l;
        };
    };
    // Only deleting a line asks a question; marks and the other commands run without one.
    const std::vector<Case> cases = {
        { "delete a line after the question", lines, [](TBreakOverview& o) { o.RunButton(BtnDelete, 1); },
            "D M S L2,3 L4", 1 },
        { "delete a mark without a question", lines, [](TBreakOverview& o) { o.RunButton(BtnDelete, 2); },
            "D L0,1 S L2,3 L4", 0 },
        { "a mark moves down over a space", lines, [](TBreakOverview& o) { o.RunButton(BtnDown, 2); },
            "D L0,1 L2,3 S M L4", 0 },
        { "a mark moves up", lines, [](TBreakOverview& o) { o.RunButton(BtnUp, 2); }, "D M L0,1 S L2,3 L4", 0 },
        { "the last line has nothing below", lines, [](TBreakOverview& o) { o.RunButton(BtnDown, 5); },
            "D L0,1 M S L2,3 L4", 0 },
        { "a manual page break before the item", lines, [](TBreakOverview& o) { o.RunButton(BtnPageBreak, 4); },
            "D L0,1 M S P L2,3 L4", 0 },
        { "pull into the previous line", lines, [](TBreakOverview& o) { o.RunButton(BtnPullBar, 5); },
            "D L0,1 M S L2,3,4", 0 },
        { "push into the next line", lines, [](TBreakOverview& o) { o.RunButton(BtnPushBar, 4); },
            "D L0,1 M S L2 L3,4", 0 },
        { "fixed end on and off", lines,
            [](TBreakOverview& o) {
                o.RunButton(BtnFixedEndOn, 1);
                o.RunButton(BtnFixedEndOn, 4);
                o.RunButton(BtnFixedEndOff, 1);
            },
            "D L0,1 M S L2,3! L4", 0 },
        { "push does not cross a manual break", broken(true),
            [](TBreakOverview& o) { o.RunButton(BtnPushBar, 1); }, "D L0 L1 P L2,3", 0 },
        { "pull does not cross a manual break", broken(true),
            [](TBreakOverview& o) { o.RunButton(BtnPullBar, 3); }, "D L0,1 P L2,3", 0 },
        { "a break toggled to automatic goes with the recompute", broken(true),
            [](TBreakOverview& o) { o.RunRowText(RowPageBreak, 2); }, "D L0,1 L2,3", 0 },
        { "a break toggled to manual stays", broken(false),
            [](TBreakOverview& o) { o.RunRowText(RowPageBreak, 2); }, "D L0,1 P L2,3", 0 },
        { "PLUS copies lines, breaks, spaces and blocks",
            [] {
                TItems l;
                l.push_back(PageSetupItem(1));
                l.push_back(SheetItem(1, 1));
                l.push_back(Line({ 0 }));
                l.push_back(Break(true));
                l.push_back(Space(10));
                l.push_back(Block("Text"));
                l.push_back(Mark(1));
                l.push_back(Picture(3));
                return l;
            },
            [](TBreakOverview& o) { o.AppendCopies(); }, "G D L0 P S TText M B L0 P S TText", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutItemList items;
        Fill(items, c.items());
        TBreakOverview o(items, OverviewLayoutMode);
        int questions = 0;
        // Counts the questions and always answers yes, so any command that asks proceeds.
        o.Ask.YesNo = [&questions](const std::string&) {
            ++questions;
            return true;
        };
        o.Rebuild();
        c.run(o);
        EXPECT_EQ(ListSignature(items), c.expected);
        EXPECT_EQ(questions, c.questions);
    }
}

TEST_F(BreakOverviewTest, DeletingALineAnsweredNoKeepsIt)
{
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0 }));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    o.Ask.YesNo = [](const std::string& q) {
        // The prompt is compared exactly, and the "no" answer must leave the line in place.
        EXPECT_EQ(q, "Diese Zeile wirklich l\xF6schen?");
        return false;
    };
    o.RunButton(BtnDelete, 1);
    EXPECT_EQ(ListSignature(list), "D L0");
}

TEST_F(BreakOverviewTest, FormattingBalanceAndTextBlocks)
{
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        auto line = Line({ 0 });
        // A staff entry with formatting values that the clear command removes entirely.
        line->As<TSystemLine>()->StaffEntries.push_back({ 1, 1, 20 });
        l.push_back(std::move(line));
        l.push_back(Break(true));
        l.push_back(Block("alt"));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    o.RunButton(BtnClearFormatting, 1);
    EXPECT_TRUE(list[1]->As<TSystemLine>()->StaffEntries.empty());
    std::vector<int> balance;
    // The balance starts at 0, so three toggles give 1, 2 and then wrap back to 0.
    for (int k = 0; k < 3; ++k) {
        o.RunRowText(RowBalance, 2);
        balance.push_back(list[2]->As<TPageBreakItem>()->Balance);
    }
    EXPECT_EQ(balance, (std::vector<int> { 1, 2, 0 }));

    // Without an editor nothing is inserted; with one, a flowing block
    // with pages 1 to 999 goes before the item.
    o.RunButton(BtnTextBlock, 1);
    EXPECT_EQ(ListSignature(list), "D L0 P Talt");
    o.Ask.EditTextBlock = [](TTextBlockPlacement& block) {
        const std::string rtf = "{\\rtf1\\ansi neu}";
        block.Document.assign(rtf.begin(), rtf.end());
        // The editor sets Flags to 1, but the inserted block has Flags 0, so the command sets the
        // placement after editing.
        block.Flags = 1;
        return true;
    };
    o.RunButton(BtnTextBlock, 1);
    EXPECT_EQ(ListSignature(list), "D Tneu L0 P Talt");
    const auto* inserted = list[1]->As<TTextBlockPlacement>();
    EXPECT_EQ(inserted->Flags, 0);
    EXPECT_EQ(inserted->FirstPage, 1);
    EXPECT_EQ(inserted->LastPage, 999);
    // The old block moved from index 3 to 4 when the new one was inserted. Its row runs the same
    // editor, which replaces the text in place.
    o.RunRowText(RowTextBlock, 4);
    EXPECT_EQ(ListSignature(list), "D Tneu L0 P Tneu");
}

TEST_F(BreakOverviewTest, PageItemRowsGoThroughTheLinks)
{
    Fill(list, [] {
        TItems l;
        l.push_back(Mark(1));
        l.push_back(Space(10));
        l.push_back(Picture(5));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    std::vector<std::pair<int, int>> calls;
    // Records the row kind and item index of each call in order; the mark, space and picture rows
    // all go through this one hook.
    o.Ask.EditPageItem = [&calls](int subkind, TLayoutItemList&, int index) {
        calls.emplace_back(subkind, index);
        return true;
    };
    o.RunRowText(RowMark, 0);
    o.RunRowText(RowSpace, 1);
    o.RunRowText(RowPicture, 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>> { { RowMark, 0 }, { RowSpace, 1 }, { RowPicture, 2 } }));
}

TEST_F(BreakOverviewTest, PageSetupGoverningTheCurrentItem)
{
    struct Case {
        // Each case lists the items, the current index before the call, the returned set-up index,
        // and the current index after the call.
        std::vector<bool> setups; // true: a set-up at that place, else a line
        int aktzeile;
        int expected;
        int aktzeileAfter;
    };
    const std::vector<Case> cases = {
        { { false, false }, 1, 0, 2 }, // none: inserted at the start
        { { true, false, false, true }, 2, 0, 2 },
        { { true, false, false, true }, 3, 3, 3 },
        { { false, true }, 0, 1, 0 }, // only one after it
    };
    for (const Case& c : cases) {
        TLayoutItemList items;
        for (bool setup : c.setups)
            items.Add(setup ? PageSetupItem(5) : Line({ 0 }));
        int32_t aktzeile = c.aktzeile;
        EXPECT_EQ(PageSetupForItem(items, aktzeile), c.expected);
        EXPECT_EQ(aktzeile, c.aktzeileAfter);
        // Only the first case has two items with a line second, so it is the only one that inserts
        // and checks the default page values.
        if (c.setups.size() == 2 && !c.setups[1]) {
            ASSERT_EQ(items.Count(), 3);
            TPageSetup expected = DefaultPageSetup();
            expected.FirstPage = 1;
            EXPECT_EQ(items[0]->As<TPageSetup>()->FirstPage, 1);
            EXPECT_EQ(items[0]->As<TPageSetup>()->PageHeight, expected.PageHeight);
            EXPECT_EQ(items[0]->As<TPageSetup>()->LeftMargin, expected.LeftMargin);
        }
    }
}

TEST_F(BreakOverviewTest, RebreakingByBarCount)
{
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0, 1, 2, 3, 4, 5 }));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    o.Rebuild();
    // Range 1 with method 1 rebreaks the whole single line by bar count here.
    o.Range = 1;
    o.Method = 1;
    // Zero bars per line is treated as one, so each bar gets its own line; with 3 the six bars
    // split 3 + 3.
    o.BarsPerLine = 0; // "mit" 0 bars counts as 1
    ASSERT_TRUE(o.Rebreak());
    EXPECT_EQ(ListSignature(list), "D L0 L1 L2 L3 L4 L5");
    o.BarsPerLine = 3;
    ASSERT_TRUE(o.Rebreak());
    EXPECT_EQ(ListSignature(list), "D L0,1,2 L3,4,5");
}

TEST_F(BreakOverviewTest, RebreakingAMovementStartsAtItsFirstLine)
{
    // A movement start on bar 2 puts the start of the movement on the second line.
    VoiceList()[1]->Bars[2]->Header.SectionFlags = 1;
    Fill(list, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0, 1 }));
        l.push_back(Line({ 2, 3 }));
        l.push_back(Line({ 4, 5 }));
        l.push_back(Line({ 6, 7 }, 13));
        l.push_back(Line({ 8, 9 }));
        return l;
    }());
    TBreakOverview o(list, OverviewLayoutMode);
    o.Rebuild();
    o.Range = 2;
    o.Method = 1;
    o.BarsPerLine = 3;
    // Range 2 works from the movement start before the clicked line. The first line has none, so
    // Rebreak returns false and the list is unchanged.
    o.MouseDown(195, 0); // the first line: no movement start before it
    EXPECT_FALSE(o.Rebreak());
    EXPECT_EQ(ListSignature(list), "D L0,1 L2,3 L4,5 L6,7! L8,9");
    // From the second line the bars are regrouped three at a time up to the fixed end, which is
    // kept, and L8,9 after it is untouched.
    o.MouseDown(195, 40); // the third line: the movement starts on the second
    ASSERT_TRUE(o.Rebreak());
    EXPECT_EQ(ListSignature(list), "D L0,1 L2,3,4 L5,6,7! L8,9");
}

// The transfer ---------------------------------------------------------------------

TEST_F(BreakOverviewTest, TransferTakesTheSourceBarCounts)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> source;
        std::vector<std::vector<int>> target;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "3 to 5 pulls 2", { { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 } }, { { 0, 1, 2 }, { 3, 4, 5 }, { 6, 7, 8, 9 } },
            "D L0,1,2,3,4 L5,6,7,8,9" },
        { "6 to 5 pushes 1", { { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 } }, { { 0, 1, 2, 3, 4, 5 }, { 6, 7, 8, 9 } },
            "D L0,1,2,3,4 L5,6,7,8,9" },
        { "a first bar missing from the source keeps its bars", { { 0, 1 } }, { { 10, 11, 12 }, { 13 } },
            "D L10,11,12 L13" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutItemList source;
        TLayoutItemList target;
        source.Add(SheetItem(1, 1));
        target.Add(SheetItem(1, 1));
        for (const auto& bars : c.source)
            source.Add(Line(bars));
        for (const auto& bars : c.target)
            target.Add(Line(bars));
        // Transfers with default options, which change the line breaks as these cases expect.
        TransferBreaks(source, target, {});
        EXPECT_EQ(ListSignature(target), c.expected);
    }
}

TEST_F(BreakOverviewTest, TransferCopiesMarginLinesAndPlacesBlocks)
{
    TLayoutItemList source;
    Fill(source, [] {
        TItems l;
        l.push_back(SheetItem(1, 1));
        l.push_back(Block("Z"));
        l.push_back(Line({ 0, 1 }));
        l.push_back(Block("A"));
        l.push_back(Line({ 2, 3 }));
        l.push_back(Block("B"));
        // Two margin lines with first page 1, to be copied rather than placed between lines.
        l.push_back(Block("Kopf", true, 1));
        l.push_back(Block("Fuss", true, 1));
        return l;
    }());
    Fill(list, [] {
        TItems l;
        l.push_back(PageSetupItem(1));
        l.push_back(SheetItem(1, 1));
        l.push_back(Line({ 0 }));
        l.push_back(Line({ 1, 2 }));
        l.push_back(Line({ 3 }));
        // The target already has a margin line with the same text but another first page, and the
        // result still holds a single "Kopf".
        l.push_back(Block("Kopf", true, 7)); // same text, other placement
        return l;
    }());
    // With these options the target's line breaks stay as they are, while the blocks are placed
    // among the target's lines around the bars they stood next to in the source.
    TransferBreaks(source, list, { false, true, true });
    EXPECT_EQ(ListSignature(list), "G D TZ L0 L1,2 TA L3 TB TKopf TFuss");
    // Once more: everything is there already.
    TransferBreaks(source, list, { false, true, true });
    EXPECT_EQ(ListSignature(list), "G D TZ L0 L1,2 TA L3 TB TKopf TFuss");
}

// The form ---------------------------------------------------------------------

TLayout* AddLayout(const std::string& name, TItems items)
{
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = name;
    Fill(layout->Items, std::move(items));
    // The layout's index in the list is what Cursor.CurrentLayout and the transfer dialog use.
    return LayoutList().Add(std::move(layout));
}

TItems ThreeLines()
{
    TItems l;
    l.push_back(SheetItem(1, 1));
    l.push_back(Line({ 0, 1 }));
    l.push_back(Line({ 2, 3 }));
    l.push_back(Line({ 4 }));
    return l;
}

void SendKey(QWidget* target, Qt::KeyboardModifiers mods)
{
    // Only the Return key is sent, and only on press; the modifiers pick the command.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods);
    QApplication::sendEvent(target, &press);
}

TEST_F(BreakOverviewTest, FormKeysPushAndPullOnTheClickedLine)
{
    TLayout* layout = AddLayout("Stimmen", ThreeLines());
    TUmbruchuebersichtForm form(layout->Items, OverviewLayoutMode);
    form.FormShow();
    // Selects a cell of the second line, which becomes the line the key commands act on.
    form.PaintBoxMouseDown(195, 25); // a cell of the second line
    // Ctrl+Shift and Alt leave the list unchanged; Ctrl alone pushes the line's last bar into the
    // next line.
    SendKey(form.uebersichtPaintBox, Qt::ControlModifier | Qt::ShiftModifier);
    SendKey(form.uebersichtPaintBox, Qt::AltModifier);
    EXPECT_EQ(ListSignature(layout->Items), "D L0,1 L2,3 L4");
    SendKey(form.uebersichtPaintBox, Qt::ControlModifier);
    EXPECT_EQ(ListSignature(layout->Items), "D L0,1 L2 L3,4");
    // Sent to a check box rather than the paint box, Shift still pulls the bar back, so the form's
    // filter also watches that control.
    SendKey(form.Csatzanfaenge, Qt::ShiftModifier);
    EXPECT_EQ(ListSignature(layout->Items), "D L0,1 L2,3 L4");
}

TEST_F(BreakOverviewTest, FormModesAndDisplayOptions)
{
    // A 120-character name yields a 105-character caption, so the caption is cut to a fixed
    // length.
    TLayout* layout = AddLayout(std::string(120, 'x'), ThreeLines());
    Settings.UmbruchZaehlung = 0;
    // With this cursor setting the form opens with voice 1's bar 0 selected, as checked below.
    Cursor.Stiak = 1;
    {
        TUmbruchuebersichtForm form(layout->Items, OverviewLayoutMode);
        form.LayoutName = layout->LayoutName;
        form.FormShow();
        EXPECT_EQ(form.windowTitle().size(), 105);
        EXPECT_TRUE(form.RtaktzaehlungMUS->isChecked());
        EXPECT_TRUE(form.LOdoppelnActn->isVisible());
        EXPECT_TRUE(form.LOC_umbrechen->isEnabled());
        EXPECT_EQ(form.Lzeilen->text(), QStringLiteral("Notenzeilen: 3"));
        EXPECT_EQ(form.Lseiten->text(), QStringLiteral("Seitenzahl: 1"));
        // The cursor bar is selected when the form opens.
        EXPECT_EQ(GetSelectedOverviewBar(form.Model.Overview.Elements), std::make_pair(0, 1));
        // Clicking the radio button writes the count mode into the settings at once, not on OK.
        form.RtaktzaehlungFORT->click();
        EXPECT_EQ(Settings.UmbruchZaehlung, 1);
        form.Cpausentakte->click();
        EXPECT_FALSE(Settings.UmbruchPausentakte);
        // The items property gives one tab-separated line per element, in element order.
        EXPECT_EQ(form.uebersichtPaintBox->property("items").toStringList().size(),
            static_cast<int>(form.Model.Overview.Elements.size()));
        EXPECT_EQ(form.uebersichtPaintBox->property("items").toStringList().first(),
            QStringLiteral("2\t3\t1\t21,0,40,19\t0\t0\t"));
    }
    TUmbruchuebersichtForm form(layout->Items, OverviewTemplateMode);
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Schablone"));
    EXPECT_FALSE(form.LOdoppelnActn->isVisible());
    EXPECT_FALSE(form.LOC_umbruchuebertragen->isVisible());
    // In template mode the doubling and transfer actions are hidden, and re-breaking and the
    // page-settings action are disabled.
    EXPECT_FALSE(form.LOC_umbrechen->isEnabled());
    EXPECT_FALSE(form.LOC_BereichActn->isEnabled());
}

TEST_F(BreakOverviewTest, PageSettingsInsertASetupOnlyWithTheDialog)
{
    TLayout* layout = AddLayout("Stimmen", ThreeLines());
    Cursor.CurrentLayout = 0;
    Cursor.aktzeile = 2;
    TUmbruchuebersichtForm form(layout->Items, OverviewLayoutMode);
    form.FormShow();
    // Without a page-setup dialog hook, the page-settings action leaves the list untouched.
    PageItemDialogs().EditPageSetup = nullptr;
    form.LOC_BereichActn->trigger();
    EXPECT_EQ(ListSignature(layout->Items), "D L0,1 L2,3 L4");
    int calls = 0;
    PageItemDialogs().EditPageSetup = [&calls](QWidget*, TPageSetup& page) {
        ++calls;
        // The dialog receives a default set-up whose first page is 1.
        EXPECT_EQ(page.FirstPage, 1);
        page.FirstPage = 4;
        page.PageWidth = 595;
        page.PageHeight = 842;
        return true;
    };
    form.LOC_BereichActn->trigger();
    PageItemDialogs().EditPageSetup = nullptr;
    EXPECT_EQ(calls, 1);
    // The set-up goes in at index 0, which moves the current index from 2 to 3.
    EXPECT_EQ(ListSignature(layout->Items), "G D L0,1 L2,3 L4");
    EXPECT_EQ(layout->Items[0]->As<TPageSetup>()->FirstPage, 4);
    EXPECT_EQ(Cursor.aktzeile, 3);
    // The first element now refers to item 2, the first line behind the set-up and the sheet, so
    // the model was rebuilt.
    EXPECT_EQ(form.Model.Overview.Elements.front().ItemIndex, 2); // rebuilt on the new list
}

TEST_F(BreakOverviewTest, OpenerKeepsOrUndoesTheChanges)
{
    TLayout* layout = AddLayout("Stimmen", ThreeLines());
    Cursor.CurrentLayout = 0;
    // A density of 5 and zero bars per line reach the form as 120 and 4 in the Cancel round; the
    // OK round sets 100 and 6, which arrive unchanged.
    layout->SetNoteDensity(5); // none kept: shown as the 120 lines are filled with
    for (const bool ok : { false, true }) {
        if (ok) {
            layout->SetNoteDensity(100);
            layout->BarsPerLine() = 6;
        }
        SCOPED_TRACE(ok ? "OK" : "Abbrechen");
        const int undo = UndoList().Count();
        OnNextDialog([ok](QDialog* dialog) {
            auto* form = static_cast<TUmbruchuebersichtForm*>(dialog);
            EXPECT_EQ(form->Model.BarsPerLine, ok ? 6 : 4);
            EXPECT_EQ(form->Model.Density, ok ? 100 : 120);
            // Changes both the list and the four re-breaking settings, so the OK and Cancel
            // outcomes can be told apart.
            form->PaintBoxMouseDown(150, 5); // push a bar of the first line
            form->Model.BarsPerLine = 6;
            form->Model.Method = 1;
            form->Model.Range = 2;
            form->Model.Density = 90;
            (ok ? form->OKbtn : form->cancelbtn)->click();
        });
        Umbruchuebersicht_ActnExecute(nullptr);
        if (ok) {
            // OK adds exactly one undo entry, captioned "Umbruch", and writes the four settings
            // back to the layout.
            EXPECT_EQ(UndoList().Count(), undo + 1);
            EXPECT_EQ(UndoList()[undo]->Caption, "Umbruch");
            EXPECT_EQ(layout->BarsPerLine(), 6);
            EXPECT_EQ(layout->BreakMethod(), 1);
            EXPECT_EQ(layout->RebreakRange(), 2);
            EXPECT_EQ(layout->NoteDensity(), 90);
        } else {
            // Cancel leaves no undo entry, restores the list, and leaves the layout's own bars per
            // line at 0.
            EXPECT_EQ(UndoList().Count(), undo);
            EXPECT_EQ(ListSignature(layout->Items), "D L0,1 L2,3 L4");
            EXPECT_EQ(layout->BarsPerLine(), 0);
        }
    }
}

TEST_F(BreakOverviewTest, TemplateOverviewIsLinkedAtStart)
{
    PageItemDialogs().ShowTemplate = nullptr;
    // Installing sets the template hook, which starts out cleared here so that the assertion
    // depends on the install.
    InstallBreakOverview();
    ASSERT_TRUE(PageItemDialogs().ShowTemplate);
    Fill(list, ThreeLines());
    OnNextDialog([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Schablone"));
        static_cast<TMvdDialog*>(dialog)->OKbtn->click();
    });
    EXPECT_TRUE(PageItemDialogs().ShowTemplate(nullptr, list));
    // Cleared again so later tests do not open the overview through the hook.
    PageItemDialogs().ShowTemplate = nullptr;
}

TEST_F(BreakOverviewTest, TransferDialogListsTheOtherLayouts)
{
    AddLayout("Einzig", ThreeLines());
    {
        TUmbruchUebernahmeForm form(0);
        // The only layout is the one shown, so the list is empty and no choice gives -1.
        EXPECT_EQ(form.layoutlist->topLevelItemCount(), 0);
        EXPECT_EQ(form.Chosen(), -1);
    }
    AddLayout("Zweites", ThreeLines());
    TUmbruchUebernahmeForm form(0);
    ASSERT_EQ(form.layoutlist->topLevelItemCount(), 1);
    EXPECT_EQ(form.layoutlist->topLevelItem(0)->text(0), QStringLiteral("Zweites"));
    form.layoutlist->topLevelItem(0)->setSelected(true);
    // The result is the layout's index, 1, not the row index 0.
    EXPECT_EQ(form.Chosen(), 1);
    // Lines are checked by default and margin lines are not.
    EXPECT_TRUE(form.What().Lines);
    EXPECT_FALSE(form.What().MarginLines);
}

TEST_F(BreakOverviewTest, SingleBarDialogLimitsItsFields)
{
    TLayout* layout = AddLayout("Stimmen", ThreeLines());
    // Every case edits this same entry, so each one starts from the values the previous case
    // stored.
    TBarEntry& entry = layout->Items[1]->As<TSystemLine>()->BarEntries[0];
    struct Case {
        const char* bar;
        int rests;
        bool restsOn;
        int expectedBar;
        int expectedRests;
    };
    const std::vector<Case> cases = {
        { "7", 70000, true, 7, 65535 },
        { "19", 3, false, 19, 0 },
        { "20", 3, true, 19, 3 }, // beyond the voice: kept
        { "-1", 0, true, 19, 0 },
    };
    for (const Case& c : cases) {
        Teinzeltaktform form(layout->Items, entry);
        EXPECT_EQ(form.LLOBname->text(), QStringLiteral("Bogen"));
        form.Etaktnr->setText(QString::fromLatin1(c.bar));
        form.Spausentakte->SetValue(c.rests);
        form.Cpausen->setChecked(c.restsOn);
        ASSERT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(entry.Bar, c.expectedBar);
        EXPECT_EQ(entry.BarsCovered, c.expectedRests);
    }
}

TEST_F(BreakOverviewTest, RebreakDialogReadsItsSettings)
{
    TUmbrechenNeuForm form;
    // Range 2 checks the movement button and method 0 checks the note-density button.
    form.Load(120, 4, 2, 0);
    EXPECT_TRUE(form.RSatz->isChecked());
    EXPECT_TRUE(form.RMitNotendichte->isChecked());
    form.ETakteproZeile->setText(QStringLiteral("0"));
    // Editing the bars-per-line field switches the method to bars per line, and the value 0 is
    // read back as 1.
    emit form.ETakteproZeile->textEdited(QStringLiteral("0"));
    EXPECT_TRUE(form.RMitXTaktenProZeile->isChecked());
    EXPECT_EQ(form.BarsPerLine(), 1);
    EXPECT_EQ(form.Method(), 1);
    EXPECT_EQ(form.Range(), 2);
    EXPECT_EQ(form.Density(), 120);
}

} // namespace
} // namespace mvd::test
