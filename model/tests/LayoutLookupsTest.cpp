// Lookups between layouts, layout sheets and system lines; the template form
// of an item list; chord diagrams of a chord symbol.
#include "ModelTestSupport.h"

#include "ChordDiagrams.h"
#include "Layout.h"
#include "LayoutLookups.h"
#include "LayoutTemplate.h"
#include "SystemDefLookups.h"

#include <initializer_list>
#include <tuple>
#include <vector>

namespace mvd {
namespace {

using test::AddVoice;
using test::ModelTest;

// Appends an owned item of the given kind and payload; nothing checks that the two fit.
void AddItem(TLayoutItemList& items, uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    items.Add(std::move(item));
}

// Builds a sheet item whose staves show the voices in the given order. The id is cut to a byte.
void AddSheet(TLayoutItemList& items, int id, std::initializer_list<int> voices)
{
    std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
    sheet->Id = static_cast<uint8_t>(id);
    for (int voice : voices) {
        auto staff = std::make_unique<TStaffEntry>();
        staff->Voice = voice;
        sheet->Staves.Add(std::move(staff));
    }
    AddItem(items, ItemSheetUse, std::move(sheet));
}

// Adds one bar entry per bar, all on the given sheet id, with other fields zero and an empty value
// list. BarEntryCount follows the vector size.
void AddLine(TLayoutItemList& items, int sheet, std::initializer_list<int> bars)
{
    TSystemLine line;
    for (int bar : bars)
        line.BarEntries.push_back({ static_cast<uint8_t>(sheet), static_cast<int16_t>(bar), 0, 0, 0, {} });
    line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
    AddItem(items, ItemSystemLine, std::move(line));
}

// Appends an empty layout to the process-wide list. Its index is the number of layouts added
// before it.
TLayout& AddLayout()
{
    return *LayoutList().Add(std::make_unique<TLayout>());
}

class LayoutLookups : public ModelTest { };

TEST_F(LayoutLookups, NextSystemDefIdNeverWrapsOntoUsedIds)
{
    std::vector<int> all;
    for (int id = 1; id <= 255; ++id)
        all.push_back(id);
    struct {
        std::vector<int> ids;
        int next;
    } const cases[] = {
        { {}, 1 },
        { { 1, 2, 5 }, 6 },
        { { 254 }, 255 },
        { { 255 }, 1 },
        { { 1, 2, 255 }, 3 },
        { all, 0 },
    };
    // The next id follows the highest used one, so {1, 2, 5} gives 6. Past 255 the lowest free id
    // is taken, so {1, 2, 255} gives 3. With all 255 ids in use, the result is 0.
    for (const auto& c : cases) {
        TLayout layout;
        for (int id : c.ids)
            AddSheet(layout.Items, id, {});
        EXPECT_EQ(NextSystemDefId(&layout), c.next) << c.ids.size();
    }
    // Without a layout, the result is 1.
    EXPECT_EQ(NextSystemDefId(nullptr), 1);
}

TEST_F(LayoutLookups, SheetsLinesAndEntries)
{
    TLayout& layout = AddLayout();
    TLayoutItemList& items = layout.Items;
    // Item 0 is sheet 1, item 1 is sheet 2, items 2 and 3 are lines on sheets 2 and 7, and item 4
    // is a page break.
    AddSheet(items, 1, { 0 });
    AddSheet(items, 2, { 1, 0 });
    AddLine(items, 2, { 0, 1 });
    AddLine(items, 7, { 2 });
    AddItem(items, ItemPageBreak, TPageBreakItem {});
    // The fields run HiddenByUser, HiddenEmpty, DistanceCorrection. So staff 0 is plain, staff 1
    // is hidden by the user, and staff 2 is hidden when empty.
    items[2]->As<TSystemLine>()->StaffEntries = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };

    // Layout 0 is the only layout, so layout 1 and layout -1 find nothing.
    EXPECT_EQ(FindSystemDefInLayout(0, 2), items[1]->Sheet());
    EXPECT_EQ(FindSystemDefInLayout(0, 3), nullptr);
    EXPECT_EQ(FindSystemDefInLayout(1, 1), nullptr);
    EXPECT_EQ(FindSystemDefInLayout(-1, 1), nullptr);

    // The arguments are an item and one of its bar entries, and the sheet is found by that entry's
    // sheet id. An entry index past the two entries gives null.
    EXPECT_EQ(FindSystemDefOfLine(items, 2, 1), items[1]->Sheet());
    EXPECT_EQ(FindSystemDefOfLine(items, 3, 0), nullptr); // no sheet 7
    EXPECT_EQ(FindSystemDefOfLine(items, 0, 0), nullptr); // not a line
    EXPECT_EQ(FindSystemDefOfLine(items, 2, 2), nullptr);

    // Returns a pointer into the line's own vector.
    EXPECT_EQ(GetLineItemEntry(items, 2, 1), &items[2]->As<TSystemLine>()->BarEntries[1]);
    EXPECT_EQ(GetLineItemEntry(items, 2, 2), nullptr);
    EXPECT_EQ(GetLineItemEntry(items, 4, 0), nullptr);
    EXPECT_EQ(GetLineItemEntry(items, 9, 0), nullptr);

    struct {
        int item, staff;
        bool plain;
    } const plainCases[] = {
        { 2, 0, true },
        { 2, 1, false },
        { 2, 2, false },
        { 2, 3, true },
        { 3, 0, true },
        { 4, 0, true },
        { 9, 0, true },
    };
    // Staves 1 and 2 count as not plain. A staff past the entries, a line without staff entries, a
    // page break and an index past the end all count as plain.
    for (const auto& c : plainCases)
        EXPECT_EQ(IsSystemLineEntryPlain(items, c.item, c.staff), c.plain) << c.item << " " << c.staff;
}

TEST_F(LayoutLookups, ShownBarsOfAVoice)
{
    // Layout 0 stays empty; the tested layout is layout 1.
    AddLayout();
    TLayout& layout = AddLayout();
    // Sheet 1 shows voice 0 and sheet 2 shows voice 1. In line order, voice 0 shows bars 5, 6, 8,
    // 3, 4, and voice 1 shows bars 0, 1, 2, 9.
    AddSheet(layout.Items, 1, { 0 });
    AddSheet(layout.Items, 2, { 1 });
    AddLine(layout.Items, 2, { 0, 1 });
    AddLine(layout.Items, 1, { 5, 6, 8 });
    AddLine(layout.Items, 1, { 3, 4 });
    AddLine(layout.Items, 2, { 2, 9 });

    int item = -1, entry = -1;
    // Bar 4 of voice 0 is entry 1 of item 4.
    EXPECT_TRUE(FindSystemLineOfVoice(1, 0, 4, item, entry));
    EXPECT_EQ(std::tuple(item, entry), std::tuple(4, 1));
    EXPECT_TRUE(FindSystemLineOfVoice(1, 1, 9, item, entry));
    EXPECT_EQ(std::tuple(item, entry), std::tuple(5, 1));
    EXPECT_FALSE(FindSystemLineOfVoice(1, 0, 9, item, entry));
    EXPECT_FALSE(FindSystemLineOfVoice(1, 2, 0, item, entry)); // no sheet shows voice 2
    EXPECT_FALSE(FindSystemLineOfVoice(0, 0, 3, item, entry));
    EXPECT_FALSE(FindSystemLineOfVoice(2, 0, 3, item, entry));

    struct {
        int layout, voice, bar;
        bool backwards;
        int shown;
    } const cases[] = {
        { 1, 0, 0, false, 3 },
        { 1, 0, 7, false, 8 },
        { 1, 0, 9, false, -1 },
        { 1, 0, 0, true, -1 },
        { 1, 0, 7, true, 6 },
        { 1, 0, 99, true, 8 },
        { 1, 1, 3, false, 9 },
        { 1, 1, 8, true, 2 },
        { 1, 0, 5, true, 5 },
        { 1, 0, 4, false, 4 },
        { 1, 2, 0, false, -1 },
        { 0, 0, 0, false, -1 },
        { 5, 0, 0, false, -1 },
    };
    // Shown bars are searched across all lines, whatever their order: forward from 0 gives 3, even
    // though the line with 5 comes first. A shown bar returns itself, and -1 means there is
    // nothing further in that direction.
    for (const auto& c : cases)
        EXPECT_EQ(NearestShownBar(c.layout, c.voice, c.bar, c.backwards), c.shown)
            << c.layout << " " << c.voice << " " << c.bar << " " << c.backwards;
}

class LayoutTemplate : public ModelTest { };

TEST_F(LayoutTemplate, LinesBecomeMarkersOfTheirSectionStarts)
{
    // Two voices of 12 bars each; bar 4 of voice 0 and bar 7 of voice 1 start sections.
    AddVoice(12);
    AddVoice(12);
    GetBar(0, 4)->Header.SectionFlags = 1;
    GetBar(1, 7)->Header.SectionFlags = 1;

    TLayoutItemList items;
    AddItem(items, ItemPageSetup, TPageSetup {});
    TTemplateHeader old;
    old.Name = "alt";
    AddItem(items, ItemTemplateHeader, old);
    AddSheet(items, 3, { 0 });
    AddSheet(items, 5, { 1, 0 });
    AddLine(items, 3, { 0, 1 }); // bar 0: marker 1
    AddLine(items, 3, { 2, 3 }); // removed
    AddItem(items, ItemPageBreak, TPageBreakItem {});
    AddLine(items, 3, { 3, 4 }); // the section starts inside: marker 2 at bar 4
    AddLine(items, 5, { 4, 5 }); // sheet 5 follows voice 1, whose bar 4 starts nothing
    AddLine(items, 5, { 6, 7 }); // marker 3 at bar 7
    AddLine(items, 9, { 8 }); // no such sheet
    AddItem(items, ItemTemplateHeader, old);
    Cursor.aktzeile = 4;

    // The 30-character name is cut to 20. Both old headers go, and one new header is put first.
    SetLayoutTemplateHeader(items, std::string(30, 'N'), "Beschreibung");

    // Of the seven lines, three become markers and four are removed. The page setup, the sheets
    // and the page break keep their order.
    const std::vector<uint8_t> kinds = { ItemTemplateHeader, ItemPageSetup, ItemSheetUse, ItemSheetUse,
        ItemSectionMarker, ItemPageBreak, ItemSectionMarker, ItemSectionMarker };
    ASSERT_EQ(items.Count(), static_cast<int>(kinds.size()));
    for (int i = 0; i < items.Count(); ++i)
        EXPECT_EQ(items[i]->Kind, kinds[static_cast<size_t>(i)]) << i;
    const TTemplateHeader* header = items[0]->As<TTemplateHeader>();
    EXPECT_EQ(header->Name, std::string(20, 'N'));
    EXPECT_EQ(header->Description, "Beschreibung");
    // Value is the final item count, header included.
    EXPECT_EQ(header->Value, 8);
    EXPECT_EQ(Cursor.aktzeile, 5);

    struct {
        int item, bar, sheet, number;
    } const markers[] = { { 4, 0, 3, 1 }, { 6, 4, 3, 2 }, { 7, 7, 5, 3 } };
    for (const auto& m : markers) {
        const TSectionMarker* marker = items[m.item]->As<TSectionMarker>();
        ASSERT_NE(marker, nullptr) << m.item;
        EXPECT_EQ(std::tuple(marker->Bar, marker->SheetId, marker->Number),
            std::tuple(uint16_t(m.bar), uint8_t(m.sheet), uint8_t(m.number)));
    }
}

TEST_F(LayoutTemplate, ListWithoutLinesCountsTheHeaderToo)
{
    TLayoutItemList items;
    for (int i = 0; i < 10; ++i)
        AddItem(items, ItemPageBreak, TPageBreakItem {});
    // Empty strings are accepted; ten breaks plus the inserted header give 11.
    SetLayoutTemplateHeader(items, "", "");
    EXPECT_EQ(items.Count(), 11);
    EXPECT_EQ(items[0]->As<TTemplateHeader>()->Value, 11);
}

class ChordDiagrams : public ModelTest {
protected:
    void TearDown() override
    {
        // ResetModelForTest leaves the global diagram list alone, so it is cleared here, before
        // the base reset.
        GuitarChordDiagramList.clear();
        ModelTest::TearDown();
    }
};

// Sets only the bytes the tests vary: root at 0, kind at 4, instrument at 33, and at 53 a letter
// that tells which diagram was found.
TGuitarChordDiagram Diagram(uint8_t root, uint8_t kind, uint8_t instrument, uint8_t name)
{
    TGuitarChordDiagram d {};
    d[0] = root;
    d[4] = kind;
    d[33] = instrument;
    d[53] = name;
    return d;
}

// Root at field 1 and kind at field 10; every other field is zero.
TChordSymbolFields Chord(uint8_t root, uint8_t kind)
{
    TChordSymbolFields f {};
    f[1] = root;
    f[10] = kind;
    return f;
}

TEST_F(ChordDiagrams, VariantsAreCountedInListOrderPerInstrument)
{
    GuitarChordDiagramList = {
        Diagram(2, 1, GuitarInstrument, 'a'),
        Diagram(2, 1, UkuleleGCEAInstrument, 'b'),
        Diagram(3, 1, GuitarInstrument, 'c'),
        Diagram(2, 1, GuitarInstrument, 'd'),
        Diagram(2, 0, GuitarInstrument, 'e'),
    };
    TGuitarChordDiagram* found = nullptr;
    const TChordSymbolFields cMinor = Chord(2, 1);
    // Variant n is the n-th match for the instrument, in list order. For guitar, 'a' is variant 0
    // and 'd' is variant 1; 'c' differs in root and 'e' in kind.
    ASSERT_TRUE(FindGuitarChordDiagram(found, cMinor, 0, GuitarInstrument));
    EXPECT_EQ((*found)[53], 'a');
    ASSERT_TRUE(FindGuitarChordDiagram(found, cMinor, 1, GuitarInstrument));
    EXPECT_EQ((*found)[53], 'd');
    EXPECT_FALSE(FindGuitarChordDiagram(found, cMinor, 2, GuitarInstrument));
    ASSERT_TRUE(FindGuitarChordDiagram(found, cMinor, 0, UkuleleGCEAInstrument));
    EXPECT_EQ((*found)[53], 'b');
    EXPECT_FALSE(FindGuitarChordDiagram(found, cMinor, 1, UkuleleGCEAInstrument)); // a single match
    EXPECT_FALSE(FindGuitarChordDiagram(found, cMinor, 0, UkuleleADFisHInstrument));
    // A negative variant finds nothing.
    EXPECT_FALSE(FindGuitarChordDiagram(found, cMinor, -1, GuitarInstrument));
}

TEST_F(ChordDiagrams, MatchingRules)
{
    struct {
        const char* name;
        int byte; // diagram byte changed, -1 none
        int field; // chord field changed, -1 none
        bool matches;
        uint8_t root;
    } const cases[] = {
        { "same key", -1, -1, true, 2 },
        { "B for H ignored unless the root is H", 5, -1, true, 2 },
        { "B for H of an H chord", 5, -1, false, 1 },
        { "B for Hb of an H chord", -1, 12, false, 1 },
        { "root accidental", 1, -1, false, 2 },
        { "bass", -1, 5, false, 2 },
        { "bass accidental", 3, -1, false, 2 },
        { "absent interval ignores its bytes", 8, -1, true, 2 },
        { "interval presence", 15, -1, false, 2 },
        { "interval number", -1, 26, false, 2 },
    };
    for (const auto& c : cases) {
        TGuitarChordDiagram d = Diagram(c.root, 4, GuitarInstrument, 'x');
        TChordSymbolFields chord = Chord(c.root, 4);
        // The third interval is present on both sides with equal bytes.
        d[15] = chord[25] = 1;
        d[16] = chord[26] = 6;
        // Each case raises one diagram byte or one chord field by one. Only the changes that the
        // case name calls ignored may still match.
        if (c.byte >= 0)
            ++d[static_cast<size_t>(c.byte)];
        if (c.field >= 0)
            ++chord[static_cast<size_t>(c.field)];
        GuitarChordDiagramList = { d };
        TGuitarChordDiagram* found = nullptr;
        EXPECT_EQ(FindGuitarChordDiagram(found, chord, 0, GuitarInstrument), c.matches) << c.name;
    }
}

} // namespace
} // namespace mvd
