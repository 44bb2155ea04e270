/*
 * Tests the selection routines that work on a TActiveBuffer. They cover how entries are added, how
 * each "common" getter compares selected elements and reports an all-equal flag with a value, and
 * how setters write every entry. They also cover abbreviation checks, collecting and sorting bars,
 * sharing bar text lines, and dropping entries when their elements or bars are freed. The fixture
 * gives every test a voice of six bars. Tests fill a bar with AddElement, select elements by
 * voice, bar, line and element index, then call setter and getter pairs. A random walk of raw
 * model edits checks that no entry ever outlives the element or bar it names.
 */
#include "ModelTestSupport.h"
#include "TextRoutines.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

// Fixture shared by every test here; the derived SelectionTextTest reuses it for bar text lines.
class SelectionTest : public ModelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the voice is added on top of whatever ModelTest prepares.
        ModelTest::SetUp();
        // Six bars, because tests reach up to Bar(5). Select and the direct AddToSelection calls
        // pass voice 0, so this voice is the one they address.
        voice = AddVoice(6);
    }

    // Returns the voice's bar at `index`; the pointer stays owned by the voice.
    TBar* Bar(int index) { return voice->Bars.Get(index); }

    // Selects every element of the list; they must lie in bar `barIndex` of voice 0.
    void Select(TActiveBuffer& s, int barIndex, const std::vector<TScoreElement*>& elements)
    {
        for (TScoreElement* e : elements)
            AddToSelection(&s, 0, barIndex, 0, Bar(barIndex)->Elements.IndexOf(e));
    }

    TVoice* voice = nullptr;
    // Main buffer under test. Select and AddToSelection only ever add to it, so a test that calls
    // Select twice accumulates entries.
    TActiveBuffer sel;
};

TEST_F(SelectionTest, AddKeepsOneEntryPerElementAndLine)
{
    AddElement(Bar(0), 10, 1);
    AddToSelection(&sel, 0, 0, 0, 0);
    AddToSelection(&sel, 0, 0, 0, 0);
    EXPECT_EQ(sel.Entries.size(), 1u);
    AddToSelection(&sel, 0, 0, 1, 0);
    EXPECT_EQ(sel.Entries.size(), 2u);
    // Bar 0 holds one element, so index 1 is one past the end.
    AddToSelection(&sel, 0, 0, 0, 1); // beyond the bar's elements
    AddToSelection(&sel, 0, -1, 0, 0); // negative bar
    AddToSelection(&sel, 3, 0, 0, 0); // no such voice
    EXPECT_EQ(sel.Entries.size(), 2u);
}

// With no entries, the getter sets AllEqual to 1 and leaves Value as the caller passed it (77).
// The flag query returns 0x0001: flag byte set, value byte 0.
TEST_F(SelectionTest, EmptySelectionIsAllEqualAndKeepsCallersValue)
{
    Terg_int r;
    r.Value = 77;
    r.AllEqual = 0;
    GetSelectionCommonNoteValue(&sel, r);
    EXPECT_EQ(r.AllEqual, 1);
    EXPECT_EQ(r.Value, 77);
    EXPECT_EQ(GetSelectionCommonInvisible(&sel), 0x0001);
}

// Positions are compared with a tolerance. 3.0 and 3.05 differ by 0.05 and agree, so Value is the
// second entry's 3.05. 3.0 and 3.10 do not agree, so AllEqual is 0 and Value stays at 3.00, the
// last entry that still agreed.
TEST_F(SelectionTest, PositionsWithinATenthAgreeAndReportTheLastAgreeingValue)
{
    struct Case {
        double second;
        uint8_t allEqual;
        double reported;
    };
    const Case cases[] = { { 3.05, 1, 3.05 }, { 3.10, 0, 3.00 } };
    for (const Case& c : cases) {
        // Clearing the bar also drops sel's entries for the freed elements (see
        // FreeingSelectedElementsRemovesTheirEntries), so each case starts from an empty
        // selection.
        ClearBar(Bar(0));
        TScoreElement* a = AddElement(Bar(0), 10, 3.0);
        TScoreElement* b = AddElement(Bar(0), 12, c.second);
        Select(sel, 0, { a, b });
        Terg_real r;
        GetSelectionCommonElementPosition(&sel, r);
        EXPECT_EQ(r.AllEqual, c.allEqual) << c.second;
        EXPECT_DOUBLE_EQ(r.Value, c.reported) << c.second;
    }
}

// The beat text follows the same position comparison. 33.0 and 33.05 agree, so the text of the
// last agreeing entry, b, is reported.
TEST_F(SelectionTest, BeatFollowsPositionsAndReportsTheLastAgreeingEntrysText)
{
    TScoreElement* a = AddElement(Bar(0), 10, 33.0);
    TScoreElement* b = AddElement(Bar(0), 12, 33.05);
    TScoreElement* c = AddElement(Bar(0), 14, 49.0);
    Select(sel, 0, { a, b });
    Terg_string r;
    GetSelectionCommonBeat(&sel, r);
    EXPECT_EQ(r.AllEqual, 1);
    EXPECT_EQ(r.Value, FormatBeatPosition(b, Bar(0)));

    // Select adds c to the existing entries, giving a, b, c. The position 49.0 disagrees, so
    // AllEqual drops to 0 and Value keeps b's text.
    Select(sel, 0, { c });
    GetSelectionCommonBeat(&sel, r);
    EXPECT_EQ(r.AllEqual, 0);
    EXPECT_EQ(r.Value, FormatBeatPosition(b, Bar(0)));
}

// Each case builds a fresh bar of notes, selects all of them in order and expects
// CanMakeAbbreviation's answer. Two notes pass only with the same value and layer. Four notes pass
// when they alternate two pitches or share one. "c e e c" fails, three distinct pitches over three
// notes pass, and a lone note fails.
TEST_F(SelectionTest, CanMakeAbbreviation)
{
    struct Note {
        int step;
        int value;
        int layer;
    };
    struct Case {
        const char* name;
        std::vector<Note> notes;
        bool expected;
    };
    const int c = 10, e = 12;
    const Case cases[] = {
        { "two quarters", { { c, 4, 0 }, { e, 4, 0 } }, true },
        { "quarter and eighth", { { c, 4, 0 }, { c, 5, 0 } }, false },
        { "different layers", { { c, 4, 0 }, { c, 4, 1 } }, false },
        { "alternating c e c e", { { c, 4, 0 }, { e, 4, 0 }, { c, 4, 0 }, { e, 4, 0 } }, true },
        { "c e e c", { { c, 4, 0 }, { e, 4, 0 }, { e, 4, 0 }, { c, 4, 0 } }, false },
        { "four of one pitch", { { c, 4, 0 }, { c, 4, 0 }, { c, 4, 0 }, { c, 4, 0 } }, true },
        { "three pitches of three notes", { { c, 4, 0 }, { e, 4, 0 }, { 14, 4, 0 } }, true },
        { "single note", { { c, 4, 0 } }, false },
    };
    for (const Case& k : cases) {
        ClearBar(Bar(0));
        // Notes sit eight apart: 1, 9, 17, 25.
        double position = 1;
        for (const Note& n : k.notes) {
            TScoreElement* el = AddElement(Bar(0), n.step + 5, position, n.value);
            SetElementLayer(el, n.layer);
            // Positions rise, so the note just added is the bar's last element, Count() - 1.
            AddToSelection(&sel, 0, 0, 0, Bar(0)->Elements.Count() - 1);
            position += 8;
        }
        EXPECT_EQ(CanMakeAbbreviation(&sel), k.expected) << k.name;
    }
}

// Two notes at 1 and 33 in bar 0 form a valid base. Each later check changes one thing: an
// existing abbreviation, a rest in the selection, or entries spread over two bars.
TEST_F(SelectionTest, CanMakeAbbreviationRefusesRestsOtherBarsAndExistingAbbreviations)
{
    TScoreElement* a = AddElement(Bar(0), 10, 1);
    AddElement(Bar(0), 10, 33);
    AddElement(Bar(0), KindRest, 65);
    AddElement(Bar(1), 10, 1);
    AddToSelection(&sel, 0, 0, 0, 0);
    AddToSelection(&sel, 0, 0, 0, 1);
    ASSERT_TRUE(CanMakeAbbreviation(&sel));

    SetAbbreviation(a, true);
    EXPECT_FALSE(CanMakeAbbreviation(&sel));
    // Cleared again so the later buffers fail only for their own reason.
    SetAbbreviation(a, false);

    // Entries 0 and 2 pair a note with the rest at 65.
    TActiveBuffer withRest;
    AddToSelection(&withRest, 0, 0, 0, 0);
    AddToSelection(&withRest, 0, 0, 0, 2);
    EXPECT_FALSE(CanMakeAbbreviation(&withRest));

    // Element 0 of bar 0 and element 0 of bar 1 are both notes, so only the bar split can refuse
    // them.
    TActiveBuffer twoBars;
    AddToSelection(&twoBars, 0, 0, 0, 0);
    AddToSelection(&twoBars, 0, 1, 0, 0);
    EXPECT_FALSE(CanMakeAbbreviation(&twoBars));
}

// Entries name bar 5, bar 2, then bar 5 again. The result counts 2 distinct bars and lists them by
// bar index (2, then 5), not by selection order.
TEST_F(SelectionTest, CollectSelectedBarsCountsDistinctBarsInIndexOrder)
{
    AddElement(Bar(5), 10, 1);
    AddElement(Bar(5), 12, 33);
    AddElement(Bar(2), 10, 1);
    AddToSelection(&sel, 0, 5, 0, 0);
    AddToSelection(&sel, 0, 2, 0, 0);
    AddToSelection(&sel, 0, 5, 0, 1);

    std::vector<TBar*> bars;
    EXPECT_EQ(CollectSelectedBars(&sel, &bars), 2);
    EXPECT_EQ(bars, (std::vector<TBar*> { Bar(2), Bar(5) }));
    // A null output vector still yields the count.
    EXPECT_EQ(CollectSelectedBars(&sel, nullptr), 2);
}

// Entries are added in the order late (65), early (1), middle (33.5). Sorting arranges them by
// position: early, middle, late.
TEST_F(SelectionTest, SortSelectionOrdersByPosition)
{
    TScoreElement* late = AddElement(Bar(0), 10, 65);
    TScoreElement* early = AddElement(Bar(0), 10, 1);
    TScoreElement* middle = AddElement(Bar(0), 10, 33.5);
    Select(sel, 0, { late, early, middle });
    SortSelection(&sel);
    ASSERT_EQ(sel.Entries.size(), 3u);
    EXPECT_EQ(sel.Entries[0].Element, early);
    EXPECT_EQ(sel.Entries[1].Element, middle);
    EXPECT_EQ(sel.Entries[2].Element, late);
}

// Each pair: write a over three elements, read back all-equal a; write b into
// the last one alone, read back not-equal with a (the second entry's value).
TEST_F(SelectionTest, IntegerPairsWriteEveryEntryAndCompareWithTheFirst)
{
    using Getter = std::function<void(const TActiveBuffer*, Terg_int&)>;
    using Setter = std::function<void(TActiveBuffer*, int)>;
    // One row per integer field. It gives the element kind to create, the setter and common
    // getter, and two distinct values. Lambdas adapt getters and setters that take an extra
    // argument (-1 for horizontal offset, byte index 15).
    struct Pair {
        const char* name;
        int kind;
        Setter set;
        Getter get;
        int a;
        int b;
    };
    const Pair pairs[] = {
        { "pitch step", 10, SetSelectionPitchStep, GetSelectionCommonPitchStep, 7, 9 },
        { "horizontal offset", 10, SetSelectionHorizontalOffset,
            [](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonHorizontalOffset(s, -1, r); }, 200,
            -3 },
        { "accidental offset", 10, SetSelectionAccidentalOffset, GetSelectionCommonAccidentalOffset, -150,
            4 },
        { "note value", 10, SetSelectionNoteValue, GetSelectionCommonNoteValue, 5, 6 },
        { "staff shift", 10, SetSelectionStaffShift, GetSelectionCommonStaffShift, -1, 1 },
        { "note-head type", 10, SetSelectionNoteHeadType, GetSelectionCommonNoteHeadType, 13, 2 },
        { "beam state", 10, SetSelectionBeamState, GetSelectionCommonBeamState, 3, 4 },
        { "layer", 10, SetSelectionElementLayer, GetSelectionCommonElementLayer, 2, 3 },
        { "relative width", 10, SetSelectionRelativeWidth, GetSelectionCommonRelativeWidth, 40, 1 },
        { "accidental", 10, SetSelectionAccidental, GetSelectionCommonAccidental, 4, 2 },
        { "accidental bracket", 10, SetSelectionAccidentalBracket, GetSelectionCommonAccidentalBracket, 2,
            1 },
        { "dots", 10, SetSelectionDots, GetSelectionCommonDots, 5, 1 },
        { "dot distance", 10, SetSelectionDotDistance, GetSelectionCommonDotDistance, 9, 3 },
        { "reference octave", 10, SetSelectionReferenceOctave, GetSelectionCommonReferenceOctave, -1, 1 },
        { "space before", 10, SetSelectionSpaceBefore, GetSelectionCommonSpaceBefore, 37, 5 },
        { "space after", 10, SetSelectionSpaceAfter, GetSelectionCommonSpaceAfter, 45, 5 },
        { "tuplet number", 10, SetSelectionTupletNumber, GetSelectionCommonTupletNumber, 27, 3 },
        { "tuplet base", 10, SetSelectionTupletBase, GetSelectionCommonTupletBase, 12, 2 },
        { "colour", 10, SetSelectionColor, GetSelectionCommonColorIndex, 7, 2 },
        { "symbol word A", KindArrow, SetSelectionSymbolWordA, GetSelectionCommonSymbolWordA, -9000, 12 },
        { "symbol word B", KindArrow, SetSelectionSymbolWordB, GetSelectionCommonSymbolWordB, 15000, -12 },
        { "byte 15", KindArrow, [](TActiveBuffer* s, int v) { SetSelectionByte(s, 15, v); },
            [](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonByte(s, 15, r); }, 200, 17 },
        { "layout index", KindArrow, SetSelectionLayoutSpecific, GetSelectionCommonLayoutIndex, 2, -1 },
    };
    // Each row starts from an empty bar and an empty sel, so earlier rows' elements or entries
    // cannot affect the comparison.
    for (const Pair& p : pairs) {
        ClearBar(Bar(0));
        FreeListWithItems(&sel);
        // Three elements at positions 1, 17 and 33.
        for (int i = 0; i < 3; ++i)
            AddElement(Bar(0), p.kind, 1 + 16 * i);
        for (int i = 0; i < 3; ++i)
            AddToSelection(&sel, 0, 0, 0, i);

        // The setter writes a into every selected element.
        p.set(&sel, p.a);
        Terg_int r;
        p.get(&sel, r);
        EXPECT_EQ(r.AllEqual, 1) << p.name;
        EXPECT_EQ(r.Value, p.a) << p.name;

        // A separate buffer holding only the third element changes that element without touching
        // the first two.
        TActiveBuffer last;
        AddToSelection(&last, 0, 0, 0, 2);
        p.set(&last, p.b);
        // Reset so the following Value check can only pass through what the getter writes.
        r = Terg_int();
        p.get(&sel, r);
        EXPECT_EQ(r.AllEqual, 0) << p.name;
        // The first two entries still hold a and the third holds b. AllEqual is 0, and Value is a,
        // the last agreeing entry's value.
        EXPECT_EQ(r.Value, p.a) << p.name;
        // A one-entry buffer reports that element's own value.
        p.get(&last, r);
        EXPECT_EQ(r.Value, p.b) << p.name;
    }
}

// Real-valued fields are compared exactly: b differs from a by only 0.125 or 0.25 and must still
// count as different.
TEST_F(SelectionTest, RealPairsCompareExactly)
{
    using Getter = std::function<void(const TActiveBuffer*, Terg_real&)>;
    using Setter = std::function<void(TActiveBuffer*, double)>;
    struct Pair {
        const char* name;
        int kind;
        Setter set;
        Getter get;
        double a;
        double b; // stem length and extent: closer to a than the position tolerance
    };
    const Pair pairs[] = {
        { "stem length", 10, SetSelectionStemLength, GetSelectionCommonStemLength, -3.5, -3.625 },
        { "symbol vertical position", KindArrow, SetSelectionSymbolVerticalPosition,
            [](const TActiveBuffer* s, Terg_real& r) { GetSelectionCommonSymbolVerticalPosition(s, -1, r); },
            7.25, 7.5 },
        { "symbol extent", KindSlurStart, SetSelectionSymbolExtent, GetSelectionCommonSymbolExtent, 2.5,
            2.625 },
    };
    // Two elements at 1 and 17; the second is later changed on its own.
    for (const Pair& p : pairs) {
        ClearBar(Bar(0));
        FreeListWithItems(&sel);
        AddElement(Bar(0), p.kind, 1);
        AddElement(Bar(0), p.kind, 17);
        AddToSelection(&sel, 0, 0, 0, 0);
        AddToSelection(&sel, 0, 0, 0, 1);
        p.set(&sel, p.a);
        Terg_real r;
        p.get(&sel, r);
        EXPECT_EQ(r.AllEqual, 1) << p.name;
        EXPECT_DOUBLE_EQ(r.Value, p.a) << p.name;

        TActiveBuffer last;
        AddToSelection(&last, 0, 0, 0, 1);
        p.set(&last, p.b);
        // r is not reset here. Value a comes from the first entry, which is the last one that
        // agrees.
        p.get(&sel, r);
        EXPECT_EQ(r.AllEqual, 0) << p.name;
        EXPECT_DOUBLE_EQ(r.Value, p.a) << p.name;
    }
}

// Both notes are kind 10, so Kind agrees. Element ids differ, so AllEqual is 0 and Value is a's
// id, the first entry.
TEST_F(SelectionTest, KindIdStaffShiftByteAndStemLengthWhole)
{
    TScoreElement* a = AddElement(Bar(0), 10, 1);
    TScoreElement* b = AddElement(Bar(0), 10, 17);
    Select(sel, 0, { a, b });
    Terg_int r;
    GetSelectionCommonKind(&sel, r);
    EXPECT_EQ(r.AllEqual, 1);
    EXPECT_EQ(r.Value, 10);
    GetSelectionCommonElementId(&sel, r);
    EXPECT_EQ(r.AllEqual, 0);
    EXPECT_EQ(r.Value, a->Id);

    // A staff shift of 255 reads back as -1 on the element.
    SetSelectionStaffShift(&sel, 255);
    EXPECT_EQ(GetStaffShift(b), -1);

    // The whole part of the stem length is written to every entry.
    SetSelectionStemLengthWhole(&sel, -5);
    EXPECT_EQ(GetStemLengthWhole(a), -5);
    EXPECT_EQ(GetStemLengthWhole(b), -5);
}

// Byte 6 holds 0xA3 on a and 0x53 on b. Mask 0x0F gives 3 on both, so they agree. Mask 0xF0 gives
// 0xA0 against 0x50, so they disagree and Value is a's 0xA0, unshifted.
TEST_F(SelectionTest, ByteBitsKeepTheUnmaskedBits)
{
    TScoreElement* a = AddElement(Bar(0), KindArrow, 1);
    TScoreElement* b = AddElement(Bar(0), KindArrow, 17);
    SetElementByte(a, 6, 0xA3);
    SetElementByte(b, 6, 0x53);
    Select(sel, 0, { a, b });

    Terg_int r;
    GetSelectionCommonByteBits(&sel, 6, 0x0F, r);
    EXPECT_EQ(r.AllEqual, 1);
    EXPECT_EQ(r.Value, 3);
    GetSelectionCommonByteBits(&sel, 6, 0xF0, r);
    EXPECT_EQ(r.AllEqual, 0);
    EXPECT_EQ(r.Value, 0xA0);

    // Writing 9 under mask 0x0F keeps each high nibble: 0xA3 becomes 0xA9 and 0x53 becomes 0x59.
    SetSelectionByteBits(&sel, 6, 0x0F, 9);
    EXPECT_EQ(GetElementByte(a, 6), 0xA9);
    EXPECT_EQ(GetElementByte(b, 6), 0x59);

    // Setting bit 2 ORs in 0x04: 0xA9 becomes 0xAD, and b becomes 0x5D.
    SetSelectionByteBit(&sel, 6, 2, true);
    EXPECT_EQ(GetElementByte(a, 6), 0xAD);
    // Clearing bit 7 turns 0xAD into 0x2D. b's 0x5D has bit 7 clear already, so it is unchanged.
    SetSelectionByteBit(&sel, 6, 7, false);
    EXPECT_EQ(GetElementByte(a, 6), 0x2D);
    EXPECT_EQ(GetElementByte(b, 6), 0x5D);
}

// A layout index of 0 or more turns the layout-specific flag on and stores the index. -1 turns the
// flag off and stores -1.
TEST_F(SelectionTest, LayoutSpecificSetterSetsFlagAndIndex)
{
    TScoreElement* a = AddElement(Bar(0), KindArrow, 1);
    Select(sel, 0, { a });
    SetSelectionLayoutSpecific(&sel, 0);
    EXPECT_TRUE(IsLayoutSpecific(a));
    EXPECT_EQ(a->LayoutIndex, 0);
    SetSelectionLayoutSpecific(&sel, -1);
    EXPECT_FALSE(IsLayoutSpecific(a));
    EXPECT_EQ(a->LayoutIndex, -1);
}

// Low byte: all-equal flag; high byte: the value, of the last agreeing entry
// when they differ.
TEST_F(SelectionTest, FlagQueriesPackFlagAndValueIntoOneWord)
{
    using Getter = uint16_t (*)(const TActiveBuffer*);
    using Setter = void (*)(TActiveBuffer*, bool);
    // Each row gives the element kind and a boolean setter with its packed-word getter.
    struct Pair {
        const char* name;
        int kind;
        Setter set;
        Getter get;
    };
    // Cue size appears twice, so one setter and getter pair is checked on a note (kind 10) and on
    // a symbol.
    const Pair pairs[] = {
        { "cue size", 10, SetSelectionCueSize, GetSelectionCommonCueSize },
        { "cue size of a symbol", KindArrow, SetSelectionCueSize, GetSelectionCommonCueSize },
        { "invisible", 10, SetSelectionInvisible, GetSelectionCommonInvisible },
        { "beam lock", 10, SetSelectionBeamLock, GetSelectionCommonBeamLock },
        { "slur lock", KindSlurStart, SetSelectionSlurLock, GetSelectionCommonSlurLock },
        { "stem length lock", 10, SetSelectionStemLengthLock, GetSelectionCommonStemLengthLock },
        { "stem direction lock", 10, SetSelectionStemDirectionLock, GetSelectionCommonStemDirectionLock },
        { "reference transposed", 10, SetSelectionReferenceTransposed,
            GetSelectionCommonReferenceTransposed },
        { "abbreviation", 10, SetSelectionAbbreviation, GetSelectionCommonAbbreviation },
        { "head mirrored", 10, SetSelectionHeadMirrored, GetSelectionCommonHeadMirrored },
    };
    for (const Pair& p : pairs) {
        ClearBar(Bar(0));
        FreeListWithItems(&sel);
        for (int i = 0; i < 3; ++i) {
            AddElement(Bar(0), p.kind, 1 + 16 * i);
            AddToSelection(&sel, 0, 0, 0, i);
        }
        // Fresh elements all have the flag off: all equal, value 0, giving 0x0001.
        EXPECT_EQ(p.get(&sel), 0x0001) << p.name;
        p.set(&sel, true);
        // All three on: value 1, all equal, giving 0x0101.
        EXPECT_EQ(p.get(&sel), 0x0101) << p.name;

        TActiveBuffer last;
        AddToSelection(&last, 0, 0, 0, 2);
        p.set(&last, false);
        // On, on, off: the third disagrees. Value stays 1 from the last agreeing entry, giving
        // 0x0100.
        EXPECT_EQ(p.get(&sel), 0x0100) << p.name;

        TActiveBuffer first;
        AddToSelection(&first, 0, 0, 0, 0);
        // Off, on, on: the second and third disagree with the first. The first is the last
        // agreeing entry, so the value byte is 0 and the word is 0x0000.
        p.set(&first, false);
        p.set(&last, true);
        EXPECT_EQ(p.get(&sel), 0x0000) << p.name;
    }
}

// Word elements keep an index into Bar(0)->TextLines in byte TextByte. These tests check when
// setting a text overwrites that line and when it appends a new one.
class SelectionTextTest : public SelectionTest {
protected:
    static constexpr int TextByte = 7;

    TScoreElement* AddWord(double position) { return AddElement(Bar(0), KindWord, position); }
    // at() throws std::out_of_range if the element's byte names no stored line.
    const std::string& TextOf(TScoreElement* e) { return Bar(0)->TextLines.at(GetElementByte(e, TextByte)); }
};

// On an empty line list, the first text is appended and the word's byte becomes 0.
TEST_F(SelectionTextTest, FirstTextIsAppendedAndLaterTextsReplaceTheOwnLine)
{
    TScoreElement* w = AddWord(1);
    Select(sel, 0, { w });
    SetSelectionText(&sel, TextByte, "la");
    ASSERT_EQ(Bar(0)->TextLines, (std::vector<std::string> { "la" }));
    EXPECT_EQ(GetElementByte(w, TextByte), 0);

    // Alone in naming line 0, the word owns it.
    SetSelectionText(&sel, TextByte, "li");
    EXPECT_EQ(Bar(0)->TextLines, (std::vector<std::string> { "li" }));

    Bar(0)->TextLines.push_back("x");
    SetElementByte(w, TextByte, 1);
    SetSelectionText(&sel, TextByte, "lo");
    EXPECT_EQ(Bar(0)->TextLines, (std::vector<std::string> { "li", "lo" }));

    // A text longer than a stored line is cut when it is set.
    SetSelectionText(&sel, TextByte, std::string(300, 'a'));
    EXPECT_EQ(TextOf(w), std::string(MaxBarTextLineLength, 'a'));
}

TEST_F(SelectionTextTest, AnotherElementsLineZeroSurvives)
{
    TScoreElement* first = AddWord(1);
    Bar(0)->TextLines.push_back("erste");
    SetElementByte(first, TextByte, 0);

    TScoreElement* second = AddWord(17); // byte 7 still 0 from creation
    Select(sel, 0, { second });
    SetSelectionText(&sel, TextByte, "zweite");

    EXPECT_EQ(TextOf(first), "erste");
    EXPECT_EQ(TextOf(second), "zweite");
    EXPECT_EQ(GetElementByte(second, TextByte), 1);

    SetSelectionText(&sel, TextByte, "dritte");
    EXPECT_EQ(TextOf(first), "erste");
    EXPECT_EQ(Bar(0)->TextLines.size(), 2u);
}

TEST_F(SelectionTextTest, TwoSelectedWordsOnLineZeroEachGetTheText)
{
    TScoreElement* a = AddWord(1);
    TScoreElement* b = AddWord(17);
    Bar(0)->TextLines.push_back("alt");
    Select(sel, 0, { a, b });
    SetSelectionText(&sel, TextByte, "neu");
    EXPECT_EQ(TextOf(a), "neu");
    EXPECT_EQ(TextOf(b), "neu");
    EXPECT_NE(GetElementByte(a, TextByte), GetElementByte(b, TextByte));
}

TEST_F(SelectionTextTest, TheVoltaTextLineIsNeverOverwritten)
{
    Bar(0)->TextLines.push_back("Volta");
    Bar(0)->Header.Volta = 3 << 3;
    Bar(0)->Header.VoltaText = 0;
    TScoreElement* w = AddWord(1);
    Select(sel, 0, { w });
    SetSelectionText(&sel, TextByte, "Wort");
    EXPECT_EQ(Bar(0)->TextLines, (std::vector<std::string> { "Volta", "Wort" }));
    EXPECT_EQ(GetElementByte(w, TextByte), 1);
}

TEST_F(SelectionTextTest, IndexBeyondTheLinesAppendsAndEmptyTextClearsTheByte)
{
    TScoreElement* bracket = AddElement(Bar(0), KindBracketStart, 1);
    SetElementByte(bracket, 9, 255);
    Bar(0)->TextLines = { "a", "b" };
    Select(sel, 0, { bracket });
    SetSelectionText(&sel, 9, "3");
    EXPECT_EQ(GetElementByte(bracket, 9), 2);
    EXPECT_EQ(Bar(0)->TextLines.back(), "3");

    // Empty text sets the byte to 0 and leaves the stored lines in place; all three remain.
    SetSelectionText(&sel, 9, "");
    EXPECT_EQ(GetElementByte(bracket, 9), 0);
    EXPECT_EQ(Bar(0)->TextLines.size(), 3u);
}

// Freeing elements through model routines, or freeing the bar that holds them, removes matching
// entries from every buffer.
TEST_F(SelectionTest, FreeingSelectedElementsRemovesTheirEntries)
{
    TScoreElement* a = AddElement(Bar(0), 10, 1);
    TScoreElement* b = AddElement(Bar(0), 12, 17);
    TScoreElement* c = AddElement(Bar(1), 10, 1);
    Select(sel, 0, { a, b });
    Select(sel, 1, { c });
    // The global ActiveBuffer also selects a. This shows the removal reaches buffers other than
    // sel.
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);

    DeleteElementAt(Bar(0), 0);
    EXPECT_FALSE(SelectionContainsElement(&sel, a));
    EXPECT_FALSE(SelectionContainsElement(&ActiveBuffer(), a));
    EXPECT_TRUE(SelectionContainsElement(&sel, b));

    // Clearing bar 1 frees c, leaving b as sel's only entry.
    ClearBar(Bar(1));
    ASSERT_EQ(sel.Entries.size(), 1u);
    EXPECT_EQ(sel.Entries[0].Element, b);

    // Moved into another bar without the selection being told, then freed
    // with that bar: the entry still names the bar it was picked in.
    TScoreElement* moved = AddElement(Bar(2), 14, 1);
    Select(sel, 2, { moved });
    Bar(3)->Elements.Add(Bar(2)->Elements.Extract(0));
    ClearBar(Bar(3));
    EXPECT_FALSE(SelectionContainsElement(&sel, moved));
    EXPECT_TRUE(SelectionContainsElement(&sel, b));
}

// Raw model edits in random order, some of which move selected elements
// without telling the selection: afterwards every entry of every live
// selection must still name an element and a bar of the work.
TEST_F(SelectionTest, RandomEditsNeverLeaveEntriesOnFreedElementsOrBars)
{
    // A second voice of three bars, so bar picks and moves cross voices.
    AddVoice(3);
    // A second live buffer, freed by the unique_ptr at test end. The walk fills and checks it
    // alongside sel.
    const std::unique_ptr<TActiveBuffer> other(CreateActiveBuffer());
    // A fixed seed makes the walk repeat exactly, so a failing step and op can be reproduced.
    std::mt19937 random(9);
    size_t checked = 0;
    const auto pick
        = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    // Picks a voice, then a bar in it. If the voice has no bars, b becomes -1 and the result is
    // null.
    const auto anyBar = [&](int& v, int& b) {
        v = pick(VoiceList().Count());
        const int bars = VoiceList()[v]->Bars.Count();
        b = bars > 0 ? pick(bars) : -1;
        return b >= 0 ? VoiceList()[v]->Bars[b] : nullptr;
    };
    // Identity check: the bar pointer must match one held, through b.get(), by some voice.
    const auto barIsInWork = [](const TBar* bar) {
        for (const auto& v : VoiceList())
            for (const auto& b : v->Bars)
                if (b.get() == bar)
                    return true;
        return false;
    };
    for (int step = 0; step < 4000; ++step) {
        int v = 0, b = 0, w = 0, c = 0;
        TBar* bar = anyBar(v, b);
        // Op weights out of 16: adds 0–3, selects 4–7, unnoticed moves 8–9, routine delete 10, raw
        // free 11, bar clear 12, bar assign 13, voice rebuild 14, and sort 15.
        const int op = pick(16);
        // Only op 14 can run without a bar, since it needs only the voice and restores its bars.
        if (!bar && op != 14)
            continue;
        const int count = bar ? bar->Elements.Count() : 0;
        switch (op) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Kinds 6 to 45 at positions 1 to 100.
            AddElement(bar, 6 + pick(40), 1 + pick(100));
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            if (count > 0)
                AddToSelection(op % 2 == 0 ? &sel : other.get(), v, b, pick(2), pick(count));
            break;
        case 8:
        case 9: // moved behind the selection's back
            if (TBar* to = anyBar(w, c); to && count > 0)
                to->Elements.Insert(pick(to->Elements.Count() + 1), bar->Elements.Extract(pick(count)));
            break;
        case 10:
            if (count > 0)
                DeleteElementAt(bar, pick(count));
            break;
        case 11:
            if (count > 0) // freed outside every model routine
                bar->Elements.Extract(pick(count)).reset();
            break;
        case 12:
            ClearBar(bar);
            break;
        case 13:
            // Copies from a different bar, either the whole bar or only its content, replacing
            // what bar held.
            if (TBar* from = anyBar(w, c); from && from != bar) {
                if (pick(2) == 0)
                    AssignBar(bar, from);
                else
                    AssignBarContent(bar, from);
            }
            break;
        case 14: {
            TVoice* target = VoiceList()[v];
            // One time in eight, all of the voice's bars are cleared. Otherwise the last bar is
            // destroyed while still listed, and then its slot is removed.
            if (pick(8) == 0) {
                ClearVoiceBars(target);
            } else if (target->Bars.Count() > 0) {
                TBar* last = target->Bars[target->Bars.Count() - 1];
                DestroyBar(last);
                target->Bars.Delete(target->Bars.Count() - 1);
            }
            // Refilling to three bars keeps later picks from finding an empty voice.
            while (target->Bars.Count() < 3)
                target->Bars.Add(CreateBar());
            break;
        }
        default:
            SortSelection(pick(2) == 0 ? &sel : other.get());
            break;
        }
        // After every step, each entry of both buffers must name an element still found in some
        // bar, and a bar still held by some voice.
        for (const TActiveBuffer* s : { &sel, other.get() }) {
            checked += s->Entries.size();
            for (const TSelectionEntry& entry : s->Entries) {
                int ev = 0, eb = 0;
                ASSERT_NE(FindElementLocation(entry.Element, ev, eb), nullptr)
                    << "step " << step << " op " << op;
                ASSERT_TRUE(barIsInWork(entry.Bar)) << "step " << step << " op " << op;
            }
        }
    }
    // checked adds up entry counts over all 4000 steps. Passing 10000 means entries averaged over
    // 2.5 per step, so the checks ran on real entries.
    EXPECT_GT(checked, 10000u) << "the walk must keep selections alive to test them";
}

} // namespace
} // namespace mvd::test
