// The selection filter over small selections built here: the rows of group
// and single mode, layers switched off, the bar range and its text, and
// what filtering leaves in the selection.
#include "../../model/tests/ModelTestSupport.h"

#include "ClipboardCopy.h"
#include "SelectionFilter.h"
#include "SymbolCatalogue.h"

#include <gtest/gtest.h>

namespace mvd::test {
namespace {

// Each test gets a fresh voice of eight bars and its own selection buffer. Entries are pushed by
// hand, so the selection holds exactly the elements a test chose, in the order it chose them.
class SelectionFilterTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Eight bars leave room for the range test, which fills bars 0 to 5.
        voice = AddVoice(8);
    }
    void TearDown() override
    {
        // The selection is freed before the base fixture tears down the model whose elements its
        // entries name.
        FreeListWithItems(&selection);
        ModelTest::TearDown();
    }
    // An element of the kind on the layer (0-based) in the bar, selected.
    TScoreElement* Select(int bar, int kind, int layer, double position = 1, int verse = 0)
    {
        // The element is added to the bar and also appended to the selection, so the selection's
        // order is the order of the calls. A verse of 0 leaves byte 9 as AddElement left it.
        TScoreElement* e = AddElement(voice->Bars[bar], kind, position);
        SetElementLayer(e, layer);
        if (verse)
            SetElementByte(e, 9, static_cast<uint8_t>(verse));
        selection.Entries.push_back({ voice->Bars[bar], 0, e, 0 });
        return e;
    }
    // The row names in row order, so a whole row list can be compared in one expectation.
    std::vector<std::string> Names(const std::vector<TSelectionFilterRow>& rows)
    {
        std::vector<std::string> names;
        for (const auto& r : rows)
            names.push_back(r.Name);
        return names;
    }
    // The elements still selected after filtering, in selection order.
    std::vector<TScoreElement*> Left()
    {
        std::vector<TScoreElement*> left;
        for (const auto& e : selection.Entries)
            left.push_back(e.Element);
        return left;
    }

    TVoice* voice = nullptr;
    TActiveBuffer selection;
};

// Nine elements over bars 0 to 2 give six group rows. The note kinds 8 to 11 share one row per
// layer. The two slur starts on layers 0 and 1 share a single row. A word with verse 2 gets a
// verse row of its own, apart from the plain word.
TEST_F(SelectionFilterTest, GroupRowsByLayerKindAndVerse)
{
    Select(0, 8, 0);
    TScoreElement* secondLayer = Select(0, 9, 1);
    Select(0, KindSlurStart, 0);
    Select(1, 10, 0);
    Select(1, KindRest, 1);
    Select(1, KindSlurStart, 1); // the slur row takes every layer
    Select(2, KindWord, 0, 1, 2);
    Select(2, KindWord, 0, 2, 0);
    Select(2, 11, 1, 3);
    TSelectionFilterState state = StartSelectionFilter(selection);
    // From and To count bars from 1, so bars 0 to 2 read as 1 to 3.
    EXPECT_EQ(state.From, 1);
    EXPECT_EQ(state.To, 3);
    EXPECT_TRUE(state.SeveralBars);
    // LayerPresent is indexed from 0; only layers 0 and 1 hold selected elements.
    EXPECT_TRUE(state.LayerPresent[0] && state.LayerPresent[1] && !state.LayerPresent[2]);
    std::vector<TSelectionFilterRow> rows = BuildFilterRows(selection, state);
    const std::string slur = SymbolKindInfo(KindSlurStart)->Name;
    EXPECT_EQ(Names(rows),
        (std::vector<std::string> { "Noten auf Ebene 1", "Noten auf Ebene 2", slur + " auf Ebene 1", "Pause auf Ebene 2",
            "Strophe 2 auf Ebene 1", "Wort auf Ebene 1" }));

    // Unchecking the layer-2 notes takes every layer-2 note out.
    rows[1].Checked = false;
    // Nine entries less the two layer-1 notes (kinds 9 and 11) leave seven. The layer-1 rest and
    // slur stay because their own rows are still checked.
    ApplySelectionFilter(selection, state, rows);
    EXPECT_EQ(selection.Entries.size(), 7u);
    for (TScoreElement* e : Left())
        EXPECT_TRUE(e != secondLayer && !(GetElementKind(e) >= 6 && GetElementKind(e) <= 60 && GetElementLayer(e) == 1));
}

// Layer 1 is switched off over two layer-1 elements and one layer-0 note. Group mode builds three
// rows, and the two layer-1 rows come last, not shown. Single mode builds one row only. Filtering
// leaves one element in group mode and all three in single mode.
TEST_F(SelectionFilterTest, LayersSwitchedOffGoLastAndLeaveInGroupModeButStayInSingleMode)
{
    Select(0, 8, 1);
    Select(0, 9, 0);
    Select(1, KindRest, 1);
    for (const bool group : { true, false }) {
        SCOPED_TRACE(group);
        // The selection is rebuilt from the bars on each pass, because the previous pass's
        // filtering removed entries from it.
        FreeListWithItems(&selection);
        selection.Entries.clear();
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < voice->Bars[b]->Elements.Count(); ++i)
                selection.Entries.push_back({ voice->Bars[b], 0, voice->Bars[b]->Elements[i], 0 });
        TSelectionFilterState state = StartSelectionFilter(selection);
        // The state from StartSelectionFilter is overridden after the call, so the rows are built
        // for the forced mode and layer switch.
        state.GroupMode = group;
        state.LayerOn[1] = false;
        const std::vector<TSelectionFilterRow> rows = BuildFilterRows(selection, state);
        if (group) {
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0].Name, "Noten auf Ebene 1");
            EXPECT_FALSE(rows[1].Shown);
            EXPECT_FALSE(rows[2].Shown);
        } else {
            ASSERT_EQ(rows.size(), 1u);
            // rfind from 0 returning 0 checks that the name begins with this bar-and-beat prefix.
            // The bar reads as 1 for bar index 0.
            EXPECT_EQ(rows[0].Name.rfind("Noten in Takt \xA7" "1 auf Z\xE4hlzeit ", 0), 0u) << rows[0].Name;
        }
        ApplySelectionFilter(selection, state, rows);
        EXPECT_EQ(selection.Entries.size(), group ? 1u : 3u);
    }
}

TEST_F(SelectionFilterTest, OutsideTheRangeAlwaysLeaves)
{
    // One note in each of bars 0 to 5, plus a staccato in bar 5 outside the range.
    for (int b = 0; b < 6; ++b)
        Select(b, 8, 0);
    Select(5, KindStaccato, 0);
    for (const bool group : { true, false }) {
        SCOPED_TRACE(group);
        FreeListWithItems(&selection);
        selection.Entries.clear();
        for (int b = 0; b < 6; ++b)
            for (int i = 0; i < voice->Bars[b]->Elements.Count(); ++i)
                selection.Entries.push_back({ voice->Bars[b], 0, voice->Bars[b]->Elements[i], 0 });
        TSelectionFilterState state = StartSelectionFilter(selection);
        state.GroupMode = group;
        state.UseRange = true;
        // The text must read successfully; it sets From to 2 and To to 4.
        ASSERT_TRUE(ReadFilterRange("2-4", state.From, state.To));
        // Every row checked: the elements outside bars 2-4 still leave,
        // also the staccato that has no row at all.
        ApplySelectionFilter(selection, state, BuildFilterRows(selection, state));
        ASSERT_EQ(selection.Entries.size(), 3u);
        // BarIndex counts from 0, so the range 2-4 keeps the notes of bars 1, 2 and 3.
        EXPECT_EQ(selection.Entries.front().Bar->BarIndex, 1);
        EXPECT_EQ(selection.Entries.back().Bar->BarIndex, 3);
    }
}

TEST_F(SelectionFilterTest, RangeTexts)
{
    struct TCase {
        const char* Text;
        bool Read;
        int From, To;
    };
    // A missing or lower second end takes the first: "5-" and "5-3" both give 5 to 5. "2,6-4,4"
    // gives 3 to 4, so the decimal comma is read and the value rounded. A failing read leaves both
    // values at 1, and a number too large is held at 1000000000.
    const TCase cases[] = { { "5", true, 5, 5 }, { "5-", true, 5, 5 }, { "5-3", true, 5, 5 }, { "2-7", true, 2, 7 },
        { " 3 - 9", true, 3, 9 }, { "2,6-4,4", true, 3, 4 }, { "", false, 1, 1 }, { "abc", false, 1, 1 },
        { "-4", false, 1, 1 }, { "99999999999", true, 1000000000, 1000000000 } };
    for (const TCase& c : cases) {
        int from = 1, to = 1;
        EXPECT_EQ(ReadFilterRange(c.Text, from, to), c.Read) << c.Text;
        EXPECT_EQ(from, c.From) << c.Text;
        EXPECT_EQ(to, c.To) << c.Text;
    }
    // Equal ends are written as a single number, unequal ones joined by a hyphen.
    EXPECT_EQ(FilterRangeText(4, 4), "4");
    EXPECT_EQ(FilterRangeText(2, 9), "2-9");
}

TEST_F(SelectionFilterTest, FilteredSelectionReplacesTheClipboard)
{
    // Each bar gets a note, and that note is added to the active buffer, giving three selected
    // elements over three bars.
    for (int b = 0; b < 3; ++b) {
        AddElement(voice->Bars[b], 8, 1);
        AddToSelection(&ActiveBuffer(), 0, b, 0, 0);
    }
    CopyFilteredSelectionToClipboard();
    // A non-empty filter result replaces the clipboard with exactly one entry holding one snapshot
    // per element.
    ASSERT_EQ(ClipboardList().Count(), 1);
    EXPECT_EQ(ClipboardList()[0]->Caption, "Filter in Zwischenablage");
    EXPECT_EQ(ClipboardList()[0]->Snapshots.Count(), 3);
    // Everything filtered away: the clipboard is emptied, not left as it was.
    FreeListWithItems(&ActiveBuffer());
    CopyFilteredSelectionToClipboard();
    EXPECT_TRUE(ClipboardList().Empty());
}

} // namespace
} // namespace mvd::test
