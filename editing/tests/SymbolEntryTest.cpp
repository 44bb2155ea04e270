/*
 * Tests symbol entry in a voice of bars: entering symbol codes at elements through EnterSymbol and
 * AttachSymbolToElement, pairing span starts with ends by the number held in byte 11, and the
 * defaults a new symbol takes from the parameter set. The fixture builds stemmed notes, enters a
 * code at an element and reads back the span number, while refusals arrive as lines in texts or,
 * through the ShowMessage hook, in boxes. Several tests check that a TSpanNumberRecord, built once
 * over a voice and then told of new spans through Added, chooses the same free number as
 * GetFreeSpanNumber searching from the cursor. The public searches read the cursor, so each test
 * sets Cursor before calling them.
 */
#include "EntryTestSupport.h"

#include "DefaultParameterSet.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "OwnedList.h"
#include "Settings.h"
#include "SymbolEntry.h"

#include <cstring>
#include <random>

namespace mvd::test {
namespace {

// Fixture for symbol entry: a five-bar search window, message boxes recorded in boxes, and helpers
// that enter a code at an element and read back what was made.
class SymbolEntryTest : public EntryTest {
protected:
    // Runs the base setup first, so the window setting and the hook below are applied on top of a
    // fresh state. Tests that reset state in a loop call this again themselves.
    void SetUp() override
    {
        EntryTest::SetUp();
        // With a window of 5, a slur start in bar 0 can still be closed in bar 5 but not in bar 6,
        // as the closing-search test checks.
        Settings.DeltaTaktePaarSuche = 5;
        // Message boxes land in boxes rather than on screen, which is how the hairpin refusal is
        // observed.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { boxes.push_back(text); };
    }

    // A note on step 20 with an upward stem at each position of the bar.
    std::vector<TScoreElement*> Notes(TBar* b, std::initializer_list<double> positions)
    {
        std::vector<TScoreElement*> out;
        for (double position : positions) {
            // Kind 25 placed at the given position; a stem length of -7 is the stem-up case, which
            // the defaults table relies on when it negates an extent.
            TScoreElement* e = AddElement(b, 25, position);
            SetStemLength(e, -7);
            out.push_back(e);
        }
        return out;
    }
    // EnterSymbol at the element; the new element, or nullptr when none
    // was made.
    TScoreElement* Enter(TBar* b, TScoreElement* base, int code)
    {
        // EnterSymbol takes p as the index of the element to act on and leaves p at the new
        // element; q comes back as the index of the base. If base is not in the bar, IndexOf gives
        // -1 and EnterSymbol raises EListError.
        int p = b->Elements.IndexOf(base);
        int q = -1;
        EnterSymbol(b, code, p, -1, q);
        // The base must still sit at q, also when the code was refused or only changed the base in
        // place.
        EXPECT_EQ(b->Elements[q], base);
        // When nothing new was inserted, p still points at base, so nullptr is returned; the
        // fermata test relies on this when it cycles forms in place.
        return b->Elements[p] == base ? nullptr : b->Elements[p];
    }
    // Stores the float's bit pattern in default bytes 14 to 17 of the kind, least significant byte
    // first. For example 10.0f has the bits 0x41200000, so bytes 14..17 get 0x00, 0x00, 0x20,
    // 0x41. memcpy copies the bits without breaking aliasing rules.
    void SetSlotValue(int kind, float f)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            Params().SetSymbolDefaultByte(kind, 14 + i, static_cast<uint8_t>(bits >> (8 * i)));
    }
    // Byte 11 holds the span number that pairs a start with its end; it is read as an unsigned
    // byte here.
    static int Span(TScoreElement* e) { return GetElementByte(e, 11); }

    // Text of every message box shown since setup; it is never cleared inside a test.
    std::vector<std::string> boxes;
};

// Three starts in a row take the numbers 0, 1 and 2 because each earlier one is still open. The
// two closing codes at the last note then close number 0 first and number 1 next.
TEST_F(SymbolEntryTest, SlursOpenedInARowTakeSuccessiveNumbersAndCloseEarliestFirst)
{
    const auto n = Notes(bar, { 1, 33, 65, 97 });
    std::vector<int> numbers;
    for (int i = 0; i < 3; ++i)
        numbers.push_back(Span(Enter(bar, n[static_cast<size_t>(i)], 217)));
    EXPECT_EQ(numbers, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(Span(Enter(bar, n[3], 223)), 0);
    EXPECT_EQ(Span(Enter(bar, n[3], 224)), 1);
}

// A slur still open in an earlier bar keeps its number: the slur opened
// after it gets another one, and each start finds exactly its own end.
TEST_F(SymbolEntryTest, SpansStillOpenBeforeTheCursorReserveTheirNumbers)
{
    // Bars 1 and 2 each hold one start and bar 3 holds both ends, so A is still open from bar 1
    // while B is opened in bar 2.
    GrowVoice(4);
    TScoreElement* a = Notes(BarAt(1), { 1 })[0];
    TScoreElement* b = Notes(BarAt(2), { 1 })[0];
    const auto ends = Notes(BarAt(3), { 1, 33 });
    TScoreElement* startA = Enter(BarAt(1), a, 217);
    TScoreElement* startB = Enter(BarAt(2), b, 217);
    EXPECT_EQ(Span(startA), 0);
    EXPECT_EQ(Span(startB), 1);
    TScoreElement* endA = Enter(BarAt(3), ends[0], 223);
    TScoreElement* endB = Enter(BarAt(3), ends[1], 223);
    EXPECT_EQ(Span(endA), 0);
    EXPECT_EQ(Span(endB), 1);
    // The public searches stand at the cursor.
    Cursor.Taak = 3;
    Cursor.Elak = BarAt(3)->Elements.IndexOf(ends[1]);
    int index = -1;
    int barIndex = -1;
    EXPECT_EQ(FindOpenSpanStart(KindSlurStart, KindSlurEnd, 0, index, barIndex), -1);
    // Between the two ends only B is open.
    Cursor.Elak = BarAt(3)->Elements.IndexOf(ends[0]);
    // At the first end only A has closed, so the search returns B's number 1 and reports B's bar
    // and its index within that bar.
    EXPECT_EQ(FindOpenSpanStart(KindSlurStart, KindSlurEnd, 0, index, barIndex), 1);
    EXPECT_EQ(barIndex, 2);
    EXPECT_EQ(BarAt(2)->Elements[index], startB);
    // At B's note, A is still open behind the cursor and holds 0, and B's end ahead in bar 3
    // reserves 1, so 2 is the first free number.
    Cursor.Taak = 2;
    Cursor.Elak = BarAt(2)->Elements.IndexOf(b);
    EXPECT_EQ(GetFreeSpanNumber(KindSlurStart, KindSlurEnd, 0), 2);
}

// Each row gives how many bars lie between the start and the end, whether a section begins between
// them, and whether the end finds its start. The window is the 5 bars set in SetUp.
TEST_F(SymbolEntryTest, ClosingSearchLooksBackOnlyInsideTheWindowAndTheSection)
{
    struct TCase {
        int distance;
        bool sectionStartBetween;
        bool found;
    };
    for (const TCase& c : { TCase { 5, false, true }, TCase { 6, false, false }, TCase { 3, true, false } }) {
        SCOPED_TRACE(c.distance);
        // The voice is rebuilt for each row so that spans and section flags from the previous row
        // do not carry over.
        ClearVoiceBars(voice);
        GrowVoice(8);
        TScoreElement* start = Notes(BarAt(0), { 1 })[0];
        TScoreElement* end = Notes(BarAt(c.distance), { 1 })[0];
        // Flagging the bar just before the end starts a section there, which cuts off the backward
        // search even at a distance of 3.
        if (c.sectionStartBetween)
            BarAt(c.distance - 1)->Header.SectionFlags = 1;
        Enter(BarAt(0), start, 217);
        // Only the messages from the closing entry are compared, so earlier ones are dropped.
        texts.clear();
        const int before = BarAt(c.distance)->Elements.Count();
        TScoreElement* made = Enter(BarAt(c.distance), end, 223);
        EXPECT_EQ(made != nullptr, c.found);
        // The bar grows by exactly one element when the end is made and not at all when it is
        // refused.
        EXPECT_EQ(BarAt(c.distance)->Elements.Count(), before + (c.found ? 1 : 0));
        EXPECT_EQ(texts, c.found ? std::vector<std::string> {} : std::vector<std::string> { "Keinen offenen Bogen gefunden!" });
    }
}

// Each row gives an opening and a closing code, the message shown when nothing is open, and the
// message shown when the end would fall on its own start.
TEST_F(SymbolEntryTest, EndsWithoutAStartOrOnTheirOwnStartAreRefused)
{
    struct TCase {
        int openCode;
        int closeCode;
        std::string missing;
        std::string onStart; // empty: refused silently
    };
    const TCase cases[] = {
        { 202, 214, "Keine offene Klammer gefunden!",
          "Klammer so nicht m\xF6glich! Klammerende f\xE4llt mit Klammeranfang zusammen!" },
        { 203, 222, "Kein offenes De/Crescendo gefunden!",
          "De/Crescendo so nicht m\xF6glich! Ende f\xE4llt mit Anfang zusammen!" },
        { 232, 253, "Keinen offenen langen Strich gefunden!",
          "Strich so nicht m\xF6glich! Ende f\xE4llt mit Anfang zusammen!" },
        { 217, 223, "Keinen offenen Bogen gefunden!", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.closeCode);
        ClearElements(bar);
        TScoreElement* note = Notes(bar, { 1 })[0];
        texts.clear();
        // With nothing open, the closing code makes nothing and reports the row's missing-start
        // message.
        EXPECT_EQ(Enter(bar, note, c.closeCode), nullptr);
        EXPECT_EQ(texts, std::vector<std::string> { c.missing });
        TScoreElement* start = Enter(bar, note, c.openCode);
        ASSERT_NE(start, nullptr);
        texts.clear();
        // Closing at the very note the start was entered on is refused; the bar still holds only
        // the note and the start. The slur row refuses without any message.
        EXPECT_EQ(Enter(bar, note, c.closeCode), nullptr);
        EXPECT_EQ(bar->Elements.Count(), 2);
        EXPECT_EQ(texts, c.onStart.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.onStart });
        // A start shifted left leaves room for its end at the same note.
        SetHorizontalOffset(start, -10);
        TScoreElement* end = Enter(bar, note, c.closeCode);
        ASSERT_NE(end, nullptr);
        // Once the start is shifted left, the end at the same note is made and takes the start's
        // span number.
        EXPECT_EQ(Span(end), Span(start));
    }
}

TEST_F(SymbolEntryTest, NoFreeSpanNumberRefusesTheStart)
{
    // 129 notes at positions 1 through 129, one more than there are non-negative span numbers.
    std::vector<TScoreElement*> notes;
    for (int i = 0; i < 129; ++i)
        notes.push_back(Notes(bar, { 1.0 + i })[0]);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(Span(Enter(bar, notes[static_cast<size_t>(i)], 202)), i);
    const int count = bar->Elements.Count();
    // The 129th start finds no free number, so nothing is inserted and the message reports too
    // many brackets.
    EXPECT_EQ(Enter(bar, notes[128], 202), nullptr);
    EXPECT_EQ(texts, std::vector<std::string> { "Zuviele Klammern gleichzeitig gespannt!" });
    EXPECT_EQ(bar->Elements.Count(), count);

    // Hairpins tell it in a message box.
    for (int i = 0; i < 128; ++i) {
        TScoreElement* s = AddElement(bar, KindHairpinStart, 1);
        SetElementByte(s, 11, static_cast<uint8_t>(i));
    }
    texts.clear();
    EXPECT_EQ(Enter(bar, notes[0], 203), nullptr);
    // For hairpins the refusal goes to a message box instead of texts.
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(boxes, std::vector<std::string> { "Zuviele lange De/Crescendo gleichzeitig gespannt!" });
}

// A start followed by a start of its number (after the number was freed)
// is left open: its look for an end stops at the second start.
TEST_F(SymbolEntryTest, AStartFollowedByAStartOfItsNumberStaysOpen)
{
    // Both starts keep the default number 0. The end at 65 closes the nearer second start, while
    // the first start's look ahead meets the second start before any end.
    TScoreElement* note = Notes(bar, { 97 })[0];
    TScoreElement* first = AddElement(bar, KindSlurStart, 1);
    AddElement(bar, KindSlurStart, 33);
    AddElement(bar, KindSlurEnd, 65);
    Cursor.Elak = bar->Elements.IndexOf(note);
    int index = -1;
    int barIndex = -1;
    // The search from the note at 97 therefore finds the first start open, and number 0 stays
    // taken, so 1 is the first free number.
    EXPECT_EQ(FindOpenSpanStart(KindSlurStart, KindSlurEnd, 0, index, barIndex), 0);
    EXPECT_EQ(bar->Elements[index], first);
    EXPECT_EQ(GetFreeSpanNumber(KindSlurStart, KindSlurEnd, 0), 1);
}

// Span numbers are signed bytes: a negative one names no span, neither as
// an open start nor as a number in use.
TEST_F(SymbolEntryTest, NegativeSpanNumbersAreIgnored)
{
    // The bytes 128, 200 and 255 read as signed bytes are -128, -56 and -1.
    TScoreElement* note = Notes(bar, { 33 })[0];
    for (int number : { 128, 200, 255 }) {
        TScoreElement* s = AddElement(bar, KindSlurStart, 1);
        SetElementByte(s, 11, static_cast<uint8_t>(number));
    }
    Cursor.Elak = bar->Elements.IndexOf(note);
    int index = -1;
    int barIndex = -1;
    // The negative starts count neither as open spans nor as numbers in use, so the search returns
    // -1 and 0 is free.
    EXPECT_EQ(FindOpenSpanStart(KindSlurStart, KindSlurEnd, 0, index, barIndex), -1);
    EXPECT_EQ(GetFreeSpanNumber(KindSlurStart, KindSlurEnd, 0), 0);
    // The element at index 1 of bar 0 is the first negative start; it has no partner to close, so
    // false is returned.
    EXPECT_FALSE(CloseSpanSymbol(KindSlurStart, KindSlurEnd, 0, {}, 1, 0));
}

// The record a paste keeps of the tie numbers in use chooses what the
// search at the cursor chooses: a table of places, each answered by both.
TEST_F(SymbolEntryTest, SpanNumberRecordChoosesAsTheCursorSearch)
{
    // One slur element placed before the search: bar, position, start or end, span number, and
    // layer.
    struct TSpan {
        int Bar;
        double Position;
        bool Open;
        int Number;
        int Layer = 0;
    };
    // One row: named spans, an optional section start bar, the bar and position of the note the
    // search stands at, and the expected free number.
    struct TCase {
        const char* Name;
        std::vector<TSpan> Spans;
        int SectionStart; // -1 for none
        int Bar; // the search stands at a note appended there
        double Position;
        int Expected;
    };
    // The window here is 2 bars. For example, with the search in bar 2, an end in bar 3 reserves
    // its number so 1 is free, while an end in bar 5 lies beyond the window and leaves 0 free.
    // Spans at positions within 0.1 of the cursor count as both before and after it.
    const TCase cases[] = {
        { "nothing in use", {}, -1, 2, 33, 0 },
        { "a start open behind keeps its number", { { 1, 1, true, 0 } }, -1, 2, 33, 1 },
        { "a closed span behind frees it", { { 1, 1, true, 0 }, { 1, 65, false, 0 } }, -1, 2, 33, 0 },
        { "an end ahead reserves its number", { { 3, 1, false, 0 } }, -1, 2, 33, 1 },
        { "an end beyond the window does not", { { 5, 1, false, 0 } }, -1, 2, 33, 0 },
        { "a start behind the window does not", { { 0, 1, true, 0 } }, -1, 3, 33, 0 },
        { "a section start ends the window ahead", { { 3, 1, false, 0 } }, 3, 2, 33, 0 },
        { "a section start bar is searched behind", { { 2, 1, true, 0 } }, 2, 3, 33, 1 },
        { "nothing before the section start", { { 1, 1, true, 0 } }, 2, 3, 33, 0 },
        { "the cursor bar: a start before the cursor", { { 2, 1, true, 0 } }, -1, 2, 65, 1 },
        { "the cursor bar: an end after it", { { 2, 97, false, 0 } }, -1, 2, 65, 1 },
        { "the cursor bar: closed before the cursor", { { 1, 1, true, 0 }, { 2, 33, false, 0 } }, -1, 2, 65, 0 },
        { "the cursor bar: within a tenth counts both ways", { { 2, 65.05, false, 0 } }, -1, 2, 65, 1 },
        { "the cursor bar: at the bar end", { { 2, 2046, false, 0 } }, -1, 2, 65, 1 },
        { "a start followed by a start stays open",
            { { 1, 1, true, 0 }, { 1, 33, true, 0 }, { 1, 65, false, 0 } }, -1, 2, 33, 1 },
        { "two open, the third number free", { { 1, 1, true, 0 }, { 1, 33, true, 1 } }, -1, 2, 33, 2 },
        { "a gap below taken first", { { 1, 1, true, 1 }, { 3, 1, false, 2 } }, -1, 2, 33, 0 },
        { "another layer is passed over", { { 1, 1, true, 0, 1 } }, -1, 2, 33, 0 },
        { "a negative number names no span", { { 1, 1, true, 200 } }, -1, 2, 33, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row starts from a fresh fixture and is closed by TearDown below; the last SetUp
        // after the loop is closed by the framework's own TearDown.
        SetUp();
        Settings.DeltaTaktePaarSuche = 2;
        GrowVoice(6);
        if (c.SectionStart >= 0)
            BarAt(c.SectionStart)->Header.SectionFlags = 1;
        for (const TSpan& s : c.Spans) {
            TScoreElement* e = AddElement(BarAt(s.Bar), s.Open ? KindSlurStart : KindSlurEnd, s.Position);
            SetElementByte(e, 11, static_cast<uint8_t>(s.Number));
            SetElementLayer(e, s.Layer);
        }
        Notes(BarAt(c.Bar), { c.Position });
        // The note appended last is the element the search stands at, in both the record query and
        // the cursor query.
        const int at = BarAt(c.Bar)->Elements.Count() - 1;
        // The record is built after all spans are placed, so here it needs no Added calls.
        const TSpanNumberRecord record(voice, KindSlurStart, KindSlurEnd);
        Cursor.Stiak = 0;
        Cursor.Taak = c.Bar;
        Cursor.Elak = at;
        EXPECT_EQ(GetFreeSpanNumber(KindSlurStart, KindSlurEnd, 0), c.Expected);
        // The record is given the bar, the element and the layer directly rather than reading the
        // cursor, and must choose the same number.
        EXPECT_EQ(record.FreeNumber(c.Bar, at, 0), c.Expected);
        TearDown();
    }
    // A fresh fixture, whose bar is bar 0 of the voice, for the case where every number is open.
    SetUp();
    // Every number open: none is free.
    for (int n = 0; n < 128; ++n)
        SetElementByte(AddElement(bar, KindSlurStart, 1), 11, static_cast<uint8_t>(n));
    Notes(bar, { 33 });
    Cursor.Elak = bar->Elements.Count() - 1;
    // With all 128 numbers held by open starts, both the search and the record report -1.
    EXPECT_EQ(GetFreeSpanNumber(KindSlurStart, KindSlurEnd, 0), -1);
    EXPECT_EQ(TSpanNumberRecord(voice, KindSlurStart, KindSlurEnd).FreeNumber(0, Cursor.Elak, 0), -1);
}

// Random voices growing as a paste grows them (elements appended to any
// bar, bars appended): after every step the record and the search at the
// cursor agree, wherever the cursor stands.
TEST_F(SymbolEntryTest, SpanNumberRecordFollowsAGrowingVoice)
{
    // A fixed seed makes every round the same from run to run, so a failing round and step can be
    // reproduced.
    std::mt19937 random(3738);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Positions include the bar start, values within a tenth of 1 and of 65, and the bar end 2046,
    // so the tolerance and the edge cases are exercised.
    const double positions[] = { 0, 1, 1.05, 1.1, 33, 64.95, 65, 97, 2046 };
    const auto addSpan = [&](TBar* b) {
        TScoreElement* e = AddElement(b, pick(2) ? KindSlurStart : KindSlurEnd, positions[pick(9)]);
        // One span in five gets 130, which is negative as a signed byte; the rest use numbers 0 to
        // 3, so collisions and gaps are common.
        SetElementByte(e, 11, static_cast<uint8_t>(pick(5) == 0 ? 130 : pick(4)));
        SetElementLayer(e, pick(4) == 0 ? 1 : 0);
        return e;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        SetUp();
        // The window ranges from 0 to 4 bars, and the voice from 2 to 9 bars.
        Settings.DeltaTaktePaarSuche = pick(5);
        GrowVoice(2 + pick(8));
        // Bar 0 is never flagged, so a section start can only appear after the first bar.
        for (int b = 1; b < voice->Bars.Count(); ++b)
            BarAt(b)->Header.SectionFlags = pick(5) == 0 ? 1 : 0;
        for (int i = pick(30); i > 0; --i) {
            TBar* b = BarAt(pick(voice->Bars.Count()));
            // Two spans for every note on average. Both branches are cast to void so the
            // conditional expression has one type.
            pick(3) ? (void)addSpan(b) : (void)Notes(b, { positions[pick(9)] });
        }
        TSpanNumberRecord record(voice, KindSlurStart, KindSlurEnd);
        for (int step = 0; step < 40; ++step) {
            const int what = pick(6);
            if (what == 0) {
                const int b = pick(voice->Bars.Count());
                // A span added to any bar is reported to the record through Added, as a paste
                // would do.
                record.Added(b, addSpan(BarAt(b)));
            } else if (what == 1) {
                // Appending a bar is not reported to the record, so the record must cope with bars
                // added behind it without being told.
                GrowVoice(voice->Bars.Count() + 1);
            } else {
                const int b = pick(voice->Bars.Count());
                // The element index runs from -1 to Count, one step past each end of the bar, and
                // the layer is 0 or 1.
                const int element = pick(BarAt(b)->Elements.Count() + 2) - 1;
                const int layer = pick(2);
                Cursor.Stiak = 0;
                Cursor.Taak = b;
                Cursor.Elak = element;
                ASSERT_EQ(record.FreeNumber(b, element, layer), GetFreeSpanNumber(KindSlurStart, KindSlurEnd, layer))
                    << "bar " << b << ", element " << element << ", layer " << layer;
            }
        }
        TearDown();
    }
}

// CloseSpanSymbol takes the element index and then the bar index of one side of a span, finds its
// partner, and copies the masked bytes of each pair to it.
TEST_F(SymbolEntryTest, CloseSpanSymbolHandsMaskedBytesToThePartner)
{
    GrowVoice(3);
    auto span = [&](TBar* b, int kind, int number, int layer) {
        TScoreElement* e = AddElement(b, kind, 1);
        SetElementByte(e, 11, static_cast<uint8_t>(number));
        SetElementLayer(e, layer);
        return e;
    };
    // Only the last element shares the start's kind pair, number and layer; the three in bar 1
    // each differ in one of these.
    TScoreElement* start = span(BarAt(0), KindLineStart, 4, 1);
    span(BarAt(1), KindLineEnd, 5, 1);  // another number
    span(BarAt(1), KindLineEnd, 4, 0);  // another layer
    span(BarAt(1), KindSlurEnd, 4, 1);  // another kind
    TScoreElement* end = span(BarAt(2), KindLineEnd, 4, 1);
    SetElementByte(start, 8, 0xAB);
    SetElementByte(end, 8, 0x50);
    const std::array<TSpanBytePair, 4> pairs { TSpanBytePair { 0x0F, 8 }, TSpanBytePair { 0x01, 5 },
                                               TSpanBytePair { 0xFF, 0 }, TSpanBytePair {} };
    // For byte 8, the end keeps its bits outside the mask and takes the start's bits inside it:
    // (0x50 & 0xF0) | (0xAB & 0x0F) = 0x5B.
    EXPECT_TRUE(CloseSpanSymbol(KindLineStart, KindLineEnd, 0, pairs, 0, 0));
    EXPECT_EQ(GetElementByte(end, 8), 0x5B);
    SetElementByte(end, 5, 0x21);
    // Called on the end (index 0 of bar 2), the bytes flow the other way, and bit 0 of the end's
    // byte 5 reaches the start.
    EXPECT_TRUE(CloseSpanSymbol(KindLineStart, KindLineEnd, 0, pairs, 0, 2));
    EXPECT_EQ(GetElementByte(start, 5) & 1, 1);
    // A second start of the number before the end leaves the first alone.
    span(BarAt(1), KindLineStart, 4, 1);
    EXPECT_FALSE(CloseSpanSymbol(KindLineStart, KindLineEnd, 0, pairs, 0, 0));
    // An element index beyond bar 0 and a bar index beyond the three bars both raise EListError.
    EXPECT_THROW(CloseSpanSymbol(KindLineStart, KindLineEnd, 0, pairs, 5, 0), EListError);
    EXPECT_THROW(CloseSpanSymbol(KindLineStart, KindLineEnd, 0, pairs, 0, 9), EListError);
}

// Closing a long line leaves the style and start sign its start was given
// and hands them to the end.
TEST_F(SymbolEntryTest, ALongLineEndTakesTheStyleOfItsStart)
{
    GrowVoice(2);
    // These defaults are set on the start kind only; the end gets them from its start when it is
    // closed, not from its own defaults.
    Params().SetSymbolDefaultByte(KindLineStart, 4, 3); // start sign, byte 7
    Params().SetSymbolDefaultByte(KindLineStart, 5, 2); // style, byte 8
    TScoreElement* start = Enter(BarAt(0), Notes(BarAt(0), { 1 })[0], 232);
    TScoreElement* end = Enter(BarAt(1), Notes(BarAt(1), { 1 })[0], 253);
    ASSERT_NE(end, nullptr);
    for (TScoreElement* e : { start, end }) {
        EXPECT_EQ(GetElementByte(e, 7), 3);
        EXPECT_EQ(GetElementByte(e, 8), 2);
    }
}

// Entries are pairs of an element and its bar index; the bar decides first, so position 2046 in
// bar 0 comes before position 1 in bar 1.
TEST_F(SymbolEntryTest, SpanEntriesOrderByBarThenPosition)
{
    GrowVoice(2);
    TScoreElement* endOfBar = AddElement(BarAt(0), KindLineStart, 2046);
    TScoreElement* early = AddElement(BarAt(1), KindLineStart, 1);
    TScoreElement* late = AddElement(BarAt(1), KindLineStart, 65);
    EXPECT_EQ(CompareSpanEntries({ endOfBar, 0 }, { early, 1 }), -1);
    EXPECT_EQ(CompareSpanEntries({ late, 1 }, { early, 1 }), 1);
    EXPECT_EQ(CompareSpanEntries({ early, 1 }, { early, 1 }), 0);
}

// Entering the fermata code on a fermata makes no new element. It steps byte 6 through four forms
// and then back to 0.
TEST_F(SymbolEntryTest, FormsCycleAndDynamicsLettersCollect)
{
    TScoreElement* note = Notes(bar, { 1 })[0];
    TScoreElement* fermata = Enter(bar, note, 205);
    ASSERT_NE(fermata, nullptr);
    std::vector<int> forms { GetElementByte(fermata, 6) };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Enter(bar, fermata, 205), nullptr);
        forms.push_back(GetElementByte(fermata, 6));
    }
    EXPECT_EQ(forms, (std::vector<int> { 0, 1, 2, 3, 0 }));

    // Two dynamics codes and one more code write the letters in bytes 6 to 10, leaving the unused
    // bytes as blanks.
    TScoreElement* dynamics = Enter(bar, note, 206);
    Enter(bar, dynamics, 206);
    Enter(bar, dynamics, 216);
    std::string letters;
    for (int n = 6; n <= 10; ++n)
        letters += static_cast<char>(GetElementByte(dynamics, n));
    EXPECT_EQ(letters, "ffp  ");
    // After three more entries of code 226 the last letter byte holds 'z'.
    for (int i = 0; i < 3; ++i)
        Enter(bar, dynamics, 226);
    EXPECT_EQ(GetElementByte(dynamics, 10), 'z');

    // Slur keys on a slur turn it over.
    TScoreElement* slur = Enter(bar, note, 217);
    // Entering the code on the slur itself flips bit 7 of byte 6 and leaves the other bits
    // unchanged.
    const int side = GetElementByte(slur, 6) & 0x80;
    Enter(bar, slur, 225);
    EXPECT_EQ(GetElementByte(slur, 6) & 0x80, side ^ 0x80);
}

TEST_F(SymbolEntryTest, MarksGoOnlyOnNotesAndRests)
{
    // The note is put on layer 2 so the test can see that the mark takes its layer from the note.
    TScoreElement* note = Notes(bar, { 17 })[0];
    SetElementLayer(note, 2);
    TScoreElement* staccato = Enter(bar, note, 201);
    ASSERT_NE(staccato, nullptr);
    EXPECT_EQ(GetElementKind(staccato), KindStaccato);
    // The mark is tied to its note by id and takes the note's position 17 and its layer.
    EXPECT_EQ(staccato->PartnerId, note->Id);
    EXPECT_TRUE(IsSymbolAttached(staccato));
    EXPECT_EQ(GetElementPosition(staccato), 17);
    EXPECT_EQ(GetElementLayer(staccato), 2);
    // These three codes are refused on a symbol with the same message, and the bar stays at the
    // note and one mark.
    for (int code : { 201, 228, 252 }) {
        texts.clear();
        EXPECT_EQ(Enter(bar, staccato, code), nullptr);
        EXPECT_EQ(texts, std::vector<std::string> { "Symbol kann nur auf Note eingef\xFCgt werden!" });
    }
    EXPECT_EQ(bar->Elements.Count(), 2);
    // A symbol on a symbol is not attached to it.
    TScoreElement* onSymbol = Enter(bar, staccato, 205);
    EXPECT_FALSE(IsSymbolAttached(onSymbol));
    EXPECT_EQ(onSymbol->PartnerId, -1);
}

TEST_F(SymbolEntryTest, DefaultsFollowTheCatalogueMaskAndTheSlot)
{
    struct TCase {
        const char* what;
        int kind;
        int baseKind; // 5 rest, 25 a note on step 20, else a symbol at 7.5
        float f;
        int s1, s7, s9;
        double stem;
        double vertical;
        double extent;
    };
    const TCase cases[] = {
        { "F at 50 or more: the note's step, plus S1", 85, 25, 60, 3, 0, 0, -7, 23, 0 },
        { "F at 50 or more: 20 for a rest", 85, 5, 50, 0, 0, 0, -7, 20, 0 },
        { "F at 50 or more: a symbol's place, S1 added despite S7", 85, KindArrow, 60, 2, 1, 0, -7, 9.5, 0 },
        { "F below 50: S9 eighths plus F", 85, 25, 10, 0, 0, 12, -7, 11.5, 0 },
        { "S7 keeps S1 off a note", 85, 25, 10, 4, 1, 0, -7, 10, 0 },
        { "staccato extent from bytes 4 and 11", 76, 25, 60, 0, 0, 0, 7, 20, 2 },
        { "negated for a stem-up note with S7", 76, 25, 60, 0, 1, 0, -7, 20, -2 },
        { "kept for a stem-down note with S7", 76, 25, 60, 0, 1, 0, 7, 20, 2 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearElements(bar);
        // The parameter set is reset for each row so that slot bytes from earlier rows do not leak
        // in.
        Params() = TParameterSet();
        SetSlotValue(c.kind, c.f);
        Params().SetSymbolDefaultByte(c.kind, 1, static_cast<uint8_t>(c.s1));
        Params().SetSymbolDefaultByte(c.kind, 7, static_cast<uint8_t>(c.s7));
        Params().SetSymbolDefaultByte(c.kind, 9, static_cast<uint8_t>(c.s9));
        // Extent word 32768 + 16 eighths: two steps.
        Params().SetSymbolDefaultByte(c.kind, 4, 16);
        // Byte 11 acts as the high byte: 128 * 256 + 16 = 32784.
        Params().SetSymbolDefaultByte(c.kind, 11, 128);
        TScoreElement* base = AddElement(bar, c.baseKind, 1);
        if (c.baseKind == 25)
            SetStemLength(base, c.stem);
        if (IsSymbolKind(c.baseKind))
            SetSymbolVerticalPosition(base, 7.5);
        // p starts at the base, index 0, and comes back as the new element at 1, while q keeps the
        // base at 0.
        int p = 0;
        int q = 0;
        EXPECT_TRUE(AttachSymbolToElement(c.kind, bar, p, -1, q));
        EXPECT_EQ(q, 0);
        ASSERT_EQ(p, 1);
        TScoreElement* e = bar->Elements[1];
        EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(e, -1), c.vertical);
        EXPECT_DOUBLE_EQ(GetSymbolExtent(e), c.extent);
    }
}

// With the built-in parameter set a new chord symbol stands above the staff
// and its stems, a new syllable below the staff, lower than the heads of
// notes down to the second ledger line (steps counted from the bottom line
// 16 up to the top line 24; a syllable's text rises about three steps
// above its height).
TEST_F(SymbolEntryTest, TheBuiltInSetPutsChordsAboveAndLyricsBelowTheStaff)
{
    Params() = DefaultParameterSet();
    const auto n = Notes(bar, { 1, 33 });
    TScoreElement* chord = Enter(bar, n[0], 262);
    ASSERT_NE(chord, nullptr);
    EXPECT_GE(GetSymbolVerticalPosition(chord, -1), 24 + 4);
    // A verse is chosen before the syllable code is entered.
    Entry.CurrentVerse = 0;
    TScoreElement* syllable = Enter(bar, n[1], 244);
    ASSERT_NE(syllable, nullptr);
    EXPECT_LT(GetSymbolVerticalPosition(syllable, -1) + 3, 12 - 1);
}

// A bracket entered with the built-in set stands just above the staff, its
// hooks towards the notes and its label inside the line, so that a tuplet
// number given to it shows.
TEST_F(SymbolEntryTest, TheBuiltInSetPutsABracketAboveTheStaffWithItsLabelInside)
{
    Params() = DefaultParameterSet();
    const auto n = Notes(bar, { 1 });
    TScoreElement* bracket = Enter(bar, n[0], 202);
    ASSERT_NE(bracket, nullptr);
    ASSERT_EQ(GetElementKind(bracket), KindBracketStart);
    const double height = GetSymbolVerticalPosition(bracket, -1) + GetSymbolExtent(bracket);
    EXPECT_GE(height, 24 + 2);
    EXPECT_LE(height, 24 + 8);
    EXPECT_EQ(GetElementByte(bracket, 6) >> 6, 3) << "label inside the line";
    EXPECT_NE(GetElementByte(bracket, 6) & 0x20, 0) << "hooks down";
    EXPECT_GT(GetElementByte(bracket, 8) >> 2, 0) << "hooks drawn";
}

TEST_F(SymbolEntryTest, SymbolsCopyCueSizeOffsetStaffShiftAndLayout)
{
    TScoreElement* grace = Notes(bar, { 1 })[0];
    SetCueSize(grace, true);
    SetHorizontalOffset(grace, -19);
    SetStaffShift(grace, 1);
    int p = 0;
    int q = 0;
    // Layout index 2 passed here makes the mark specific to that layout, and the mark also copies
    // the cue size, offset and staff shift of its note.
    AttachSymbolToElement(KindStaccato, bar, p, 2, q);
    TScoreElement* mark = bar->Elements[p];
    EXPECT_TRUE(GetCueSize(mark));
    EXPECT_EQ(GetHorizontalOffset(mark, -1), -19);
    EXPECT_EQ(GetStaffShift(mark), 1);
    EXPECT_TRUE(IsLayoutSpecific(mark));
    EXPECT_EQ(mark->LayoutIndex, 2);
    p = 0;
    // A tempo mark placed at the same note takes no staff shift and belongs to no layout.
    AttachSymbolToElement(KindTempo, bar, p, -1, q);
    EXPECT_EQ(GetStaffShift(bar->Elements[p]), 0);
    EXPECT_FALSE(IsLayoutSpecific(bar->Elements[p]));
}

// In a layout that keeps its own offsets the defaults add up there, on
// top of the cue note's offset.
TEST_F(SymbolEntryTest, DefaultsAddUpInALayoutWithItsOwnOffsets)
{
    auto layout = std::make_unique<TLayout>();
    // A layout that keeps its own offsets is added, and the cursor is set to it as layout 0, so
    // the defaults are written there.
    layout->SeparateOffsets = 1;
    CurrentWork().LayoutList.Add(std::move(layout));
    TScoreElement* grace = Notes(bar, { 1 })[0];
    SetCueSize(grace, true);
    SetHorizontalOffset(grace, -19);
    Cursor.CurrentLayout = 0;
    SetSlotValue(KindFermata, 10);
    Params().SetSymbolDefaultByte(KindFermata, 1, 3);
    Params().SetSymbolDefaultByte(KindFermata, 2, 4);
    TScoreElement* fermata = Enter(bar, grace, 205);
    // Vertical 13 is the slot value 10 plus S1 = 3. The horizontal -15 is the note's -19 plus
    // default byte 2 = 4, both read in layout 0.
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(fermata, 0), 13);
    EXPECT_EQ(GetHorizontalOffset(fermata, 0), -15);
}

TEST_F(SymbolEntryTest, WordsTakeATextLineUntilTheBarHoldsTheMost)
{
    TScoreElement* note = Notes(bar, { 1 })[0];
    TScoreElement* word = Enter(bar, note, 221);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(bar->TextLines.size(), 1u);
    EXPECT_EQ(GetElementByte(word, 7), 0);
    // With 255 text lines the bar holds the most it can, so both text codes are refused and no
    // line or element is added.
    bar->TextLines.resize(255);
    for (int code : { 221, 244 }) {
        texts.clear();
        EXPECT_EQ(Enter(bar, note, code), nullptr);
        EXPECT_EQ(texts, std::vector<std::string> { "Zuviele Texte im Takt!" });
    }
    EXPECT_EQ(bar->TextLines.size(), 255u);
    EXPECT_EQ(bar->Elements.Count(), 2);
}

TEST_F(SymbolEntryTest, AKeyChangeAtTheBarEndCarriesOn)
{
    GrowVoice(3);
    TScoreElement* note = Notes(bar, { 1 })[0];
    // The bar's key is 8 before the change.
    bar->Header.Key = 8;
    // The slot's byte 4 becomes the new key (byte 7): two sharps.
    Params().SetSymbolDefaultByte(KindKeyChange, 4, 10);
    TScoreElement* change = Enter(bar, note, 260);
    ASSERT_NE(change, nullptr);
    // The change goes to the bar end at 2046 and keeps the old key 8 in byte 6.
    EXPECT_EQ(GetElementPosition(change), 2046);
    EXPECT_EQ(GetElementByte(change, 6), 8);
    EXPECT_EQ(BarAt(1)->Header.Key, 10);
    // The new key is carried into every following bar, while the bar that holds the change keeps
    // 8.
    EXPECT_EQ(BarAt(2)->Header.Key, 10);
    EXPECT_EQ(bar->Header.Key, 8);
    // The end space is widened for the two sharps.
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 5 + 5 * 2);
}

TEST_F(SymbolEntryTest, AnIndexOutsideTheBarRaisesAListError)
{
    Notes(bar, { 1 });
    // Index 1 lies past the single element and -1 lies before it, and both raise EListError
    // without inserting anything.
    int p = 1;
    int q = 0;
    EXPECT_THROW(EnterSymbol(bar, 205, p, -1, q), EListError);
    p = -1;
    EXPECT_THROW(AttachSymbolToElement(KindFermata, bar, p, -1, q), EListError);
    EXPECT_EQ(bar->Elements.Count(), 1);
}

// Through the dispatcher: the symbol lands and the dispatcher's undo entry
// stays, also when the symbol is refused.
TEST_F(SymbolEntryTest, TheInputCommandReachesSymbolEntry)
{
    // With the editing hooks installed, Select and Key go through the input dispatcher rather than
    // calling EnterSymbol directly.
    InstallEditingHooks();
    Notes(bar, { 1 });
    Cursor.Elak = 0;
    Select(bar, 0);
    // The digest taken before the first key is the state that the two undos must restore.
    const uint64_t before = Digest();
    Key(201);
    ASSERT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(GetElementKind(bar->Elements[1]), KindStaccato);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Symboleingabe");
    // The active buffer is emptied before the second selection.
    FreeListWithItems(&ActiveBuffer());
    Select(bar, 0);
    // With no open start this closing code is refused, yet the dispatcher still records a second
    // undo entry.
    Key(214);
    EXPECT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(texts.back(), "Keine offene Klammer gefunden!");
    EXPECT_EQ(UndoList().Count(), 2);
    Undo();
    Undo();
    // Undoing both entries returns the voice to exactly the state it had before the first key.
    EXPECT_EQ(Digest(), before);
}

} // namespace
} // namespace mvd::test
