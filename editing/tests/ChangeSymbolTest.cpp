/*
 * Tests ChangeSymbol, the command that takes a numeric tag and steps, toggles or sets raw bytes of
 * the selected score elements. Each test builds elements with AddElement and raw byte writes,
 * selects them, calls ChangeSymbol(tag) and reads back bytes, the undo list, the active buffer and
 * the Changed, Recompute and OtherBars flags of the result. Commands that reach other bars are
 * checked by taking a Digest of the work first and comparing it after Undo. After SettleWork the
 * tests take their elements again by index from the bars, so that later checks read what the bars
 * hold.
 */
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "ChangeSymbol.h"
#include "Settings.h"
#include "SymbolCatalogue.h"

#include <cstring>
#include <utility>

namespace mvd::test {
namespace {

// Adds builders on top of EntryTest that make symbols, chord notes and attached slurs from raw
// bytes.
class ChangeSymbolTest : public EntryTest {
protected:
    // Each pair is (byte number, value); the value is cast to uint8_t, so only its low 8 bits are
    // stored.
    TScoreElement* Sym(TBar* b, int kind, double position, std::initializer_list<std::pair<int, int>> bytes = {})
    {
        TScoreElement* e = AddElement(b, kind, position);
        for (const auto& [n, v] : bytes)
            SetElementByte(e, n, static_cast<uint8_t>(v));
        return e;
    }
    // Selects through the element's own Place, that is the bar and index recorded when it was
    // added.
    void SelectElement(TScoreElement* e) { Select(e->Place.Bar, e->Place.Index); }
    // A note of a chord at a place, named by its staff step.
    TScoreElement* NoteAt(TBar* b, int step, double position, int layer = 0)
    {
        // The kind is the staff step plus 5, so step 20 gives kind 25, the kind the table test
        // adds as its plain note.
        TScoreElement* e = AddElement(b, step + 5, position);
        SetElementLayer(e, layer);
        return e;
    }
    // A slur start attached to the note, with its span number.
    TScoreElement* SlurOn(TScoreElement* note, int number, int byte6 = 0)
    {
        // The slur start sits at the note's position with its span number in byte 11; PartnerId,
        // the attached flag and the shared layer tie it to that note.
        TScoreElement* s = Sym(note->Place.Bar, KindSlurStart, GetElementPosition(note), { { 11, number }, { 6, byte6 } });
        s->PartnerId = note->Id;
        SetSymbolAttached(s, true);
        SetElementLayer(s, GetElementLayer(note));
        return s;
    }
    static int Byte(TScoreElement* e, int n) { return GetElementByte(e, n); }
    static uint64_t DigestNow() { return Digest(); }
};

// Before bytes are written ahead of the command and After bytes are checked after it; Tag is the
// command number passed to ChangeSymbol.
struct TByteCase {
    const char* Name;
    int Kind;
    int32_t Tag;
    std::vector<std::pair<int, int>> Before;
    std::vector<std::pair<int, int>> After;
};

TEST_F(ChangeSymbolTest, EachTagStepsOrSetsTheBytesOfItsKind)
{
    // Arrow angles are split over bytes 8 (low) and 9 (high) and turn by 5 with a wrap at 360: 358
    // right gives 363, so 3; 3 left gives -2, so 358; bytes 0xFF,0xFF read 65535, which is 15
    // after the wrap, plus 5 gives 20. Many cases sit at a limit to check that the value stays
    // there.
    const TByteCase cases[] = {
        { "arrow 358 turned right", KindArrow, 86003, { { 8, 358 & 0xFF }, { 9, 358 >> 8 } }, { { 8, 3 }, { 9, 0 } } },
        { "arrow 3 turned left", KindArrow, 86004, { { 8, 3 }, { 9, 0 } }, { { 8, 358 & 0xFF }, { 9, 1 } } },
        { "arrow 360 turned right", KindArrow, 86003, { { 8, 360 & 0xFF }, { 9, 1 } }, { { 8, 5 }, { 9, 0 } } },
        { "arrow 360 turned left", KindArrow, 86004, { { 8, 360 & 0xFF }, { 9, 1 } }, { { 8, 355 & 0xFF }, { 9, 1 } } },
        { "arrow angle from a file brought into range", KindArrow, 86003, { { 8, 0xFF }, { 9, 0xFF } },
            { { 8, 20 }, { 9, 0 } } },
        { "arrow longest", KindArrow, 86001, { { 7, 250 } }, { { 7, 250 } } },
        { "arrow longer", KindArrow, 86001, { { 7, 248 } }, { { 7, 250 } } },
        { "arrow shortest", KindArrow, 86002, { { 7, 2 } }, { { 7, 2 } } },
        { "arrow bold", KindArrow, 86006, { { 10, 0 } }, { { 10, 1 } } },
        { "letter A on A", KindLetter, 99000, { { 7, 'A' } }, { { 7, 'a' } } },
        { "letter A on a", KindLetter, 99000, { { 7, 'a' } }, { { 7, 'A' } } },
        { "letter A on x", KindLetter, 99000, { { 7, 'x' } }, { { 7, 'A' } } },
        { "letter Ue", KindLetter, 99050, { { 7, 'x' } }, { { 7, 220 } } },
        { "digit 7", KindLetter, 99067, { { 7, 'x' } }, { { 7, '7' } } },
        { "letter centred keeps its placement", KindLetter, 99081, { { 6, 0xF4 | 2 } }, { { 6, 0xF4 | 1 } } },
        { "letter right", KindLetter, 99083, { { 6, 0x10 } }, { { 6, 0x12 } } },
        { "next character", KindLetter, 99090, { { 7, 'x' } }, { { 7, 'y' } } },
        { "next character at 255 stays", KindLetter, 99090, { { 7, 255 } }, { { 7, 255 } } },
        { "Nummer on a letter", KindLetter, 72005, { { 11, 0 } }, { { 11, 5 } } },
        { "clef Schwyzeroergeli to treble", KindClefChange, 103000, { { 6, 15 } }, { { 6, 0 } } },
        { "clef sub-bass to none", KindClefChange, 103000, { { 6, 9 } }, { { 6, 11 } } },
        { "clef tablature to Steirische", KindClefChange, 103000, { { 6, 10 } }, { { 6, 13 } } },
        { "clef outside the order", KindClefChange, 103000, { { 6, 77 } }, { { 6, 0 } } },
        { "key fewer flats at 0", KindKeyChange, 104000, { { 7, 0 } }, { { 7, 0 } } },
        { "key more sharps at 16", KindKeyChange, 104001, { { 7, 16 } }, { { 7, 16 } } },
        { "key from a file clamped first", KindKeyChange, 104000, { { 7, 200 } }, { { 7, 15 } } },
        { "key more sharps", KindKeyChange, 104001, { { 7, 8 } }, { { 7, 9 } } },
        { "register 3/mitte", KindAccordionRegister, 90005, { { 6, 0 }, { 7, 3 } }, { { 6, 1 }, { 7, 7 } } },
        { "register 4/4", KindAccordionRegister, 90011, { { 6, 1 }, { 7, 8 } }, { { 6, 2 }, { 7, 0 } } },
        { "bracket bold keeps the high bits", KindBracketEnd, 72011, { { 8, 0xF2 } }, { { 8, 0xF1 } } },
        { "bracket hooks turned", KindBracketStart, 72013, { { 6, 0x21 } }, { { 6, 0x01 } } },
        { "arpeggio at 255", KindArpeggio, 74000, { { 6, 255 } }, { { 6, 255 } } },
        { "arpeggio at 1", KindArpeggio, 74001, { { 6, 1 } }, { { 6, 1 } } },
        { "ornament natural above on natural", KindOrnament, 84001, { { 7, 3 } }, { { 7, 0 } } },
        { "ornament natural above on sharp", KindOrnament, 84001, { { 7, 2 } }, { { 7, 3 } } },
        { "ornament sharp below on sharp", KindOrnament, 84004, { { 8, 2 } }, { { 8, 1 } } },
        { "ornament sharp below on double sharp", KindOrnament, 84004, { { 8, 1 } }, { { 8, 0 } } },
        { "ornament flat above on flat", KindOrnament, 84005, { { 7, 4 } }, { { 7, 5 } } },
        { "ornament flat above on double flat", KindOrnament, 84005, { { 7, 5 } }, { { 7, 0 } } },
        { "square bracket higher at 1", KindSquareBracket, 87001, { { 7, 1 } }, { { 7, 1 } } },
        { "square bracket lower at 250", KindSquareBracket, 87002, { { 7, 250 } }, { { 7, 251 } } },
        { "square bracket lower at 251", KindSquareBracket, 87002, { { 7, 251 } }, { { 7, 251 } } },
        { "line glissando", KindLines, 88006, { { 8, 0 } }, { { 8, 3 } } },
        { "parenthesis form", KindParenthesis, 93000, { { 8, 1 } }, { { 8, 0 } } },
        { "parenthesis narrower at 2", KindParenthesis, 93003, { { 6, 2 } }, { { 6, 2 } } },
        { "hatching wider at 250", KindHatching, 95001, { { 6, 250 } }, { { 6, 250 } } },
        { "single accidental in brackets", KindSingleAccidental, 96001, { { 7, 0 } }, { { 7, 1 } } },
        { "long line addition after 10", KindLineStart, 97000, { { 7, 10 } }, { { 7, 0 } } },
        { "line end sign", KindLineEnd, 98006, { { 9, 2 } }, { { 9, 0 } } },
        { "staccato bracketed", KindStaccato, 76013, { { 11, 0 } }, { { 11, 1 } } },
        { "staccato unbracketed", KindStaccato, 76013, { { 11, 3 } }, { { 11, 0 } } },
        { "metre 3/..", KindTimeSignatureChange, 102003, { { 6, 4 }, { 7, 4 }, { 8, 1 } },
            { { 6, 3 }, { 7, 4 }, { 8, 0 } } },
        { "metre C", KindTimeSignatureChange, 102020, { { 6, 3 }, { 7, 8 } }, { { 6, 4 }, { 7, 4 }, { 8, 1 } } },
        { "bellows very bold", KindBellowsLine, 107003, { { 6, 0 } }, { { 6, 6 } } },
        { "slur upper line", KindSlurEnd, 76001, { { 4, 0 } }, { { 4, 0x40 } } },
    };
    for (const TByteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The model is reset and the fixture set up again for each case, so the undo list holds
        // only this case's entry.
        ResetModelForTest();
        SetUp();
        // A note of kind 25 is added first, so the symbol under test is the bar's second element.
        AddElement(bar, 25, 1);
        TScoreElement* e = Sym(bar, c.Kind, 1);
        for (const auto& [n, v] : c.Before)
            SetElementByte(e, n, static_cast<uint8_t>(v));
        SelectElement(e);
        const TInputCommandResult result = ChangeSymbol(c.Tag);
        EXPECT_TRUE(result.Changed);
        for (const auto& [n, v] : c.After)
            EXPECT_EQ(Byte(e, n), v) << "byte " << n;
        // Each change records exactly one undo entry, captioned "Symbol" and carrying
        // ChangeSymbolImage as its caller value.
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Caption, "Symbol");
        EXPECT_EQ(UndoList()[0]->CallerValue, ChangeSymbolImage);
    }
}

TEST_F(ChangeSymbolTest, StepsAndTogglesOfNotesReadTheFirstAndCycle)
{
    TScoreElement* a = NoteAt(bar, 20, 1);
    TScoreElement* b = NoteAt(bar, 22, 33);
    // The second note starts at bracket 2, which the cycle ignores because it reads only the first
    // selected note.
    SetAccidentalBracket(b, 2);
    Select(bar, 0);
    Select(bar, 1);
    std::vector<int> brackets;
    // Tag 1020 reads a's bracket and writes the next value to both notes: from 0 the three calls
    // give 1, 2 and then wrap to 0.
    for (int i = 0; i < 3; ++i) {
        ChangeSymbol(1020);
        EXPECT_EQ(GetAccidentalBracket(b), GetAccidentalBracket(a));
        brackets.push_back(GetAccidentalBracket(a));
    }
    EXPECT_EQ(brackets, (std::vector<int> { 1, 2, 0 }));
    // With the first note at colour 7, tag 1023 leaves the second note at colour 0.
    SetColorIndex(a, 7);
    // Notes of one bar: the caller lays out that bar's column again.
    const TInputCommandResult colour = ChangeSymbol(1023);
    EXPECT_FALSE(colour.Recompute || colour.OtherBars);
    EXPECT_EQ(GetColorIndex(b), 0);
    // Tag 1021 on a first note of width 63 leaves the second note at 63 as well.
    SetRelativeWidth(a, 63);
    ChangeSymbol(1021);
    EXPECT_EQ(GetRelativeWidth(b), 63);
    // Tag 1022 on a width of 1 keeps it at 1.
    SetRelativeWidth(a, 1);
    ChangeSymbol(1022);
    EXPECT_EQ(GetRelativeWidth(a), 1);
    ChangeSymbol(1001);
    EXPECT_EQ(GetNoteHeadType(b), 1);
    // Seven calls, each of which changed something, give seven undo entries: three bracket steps
    // and one each for colour, two widths and the head type.
    EXPECT_EQ(UndoList().Count(), 7);
}

TEST_F(ChangeSymbolTest, RelativePlaceOfNotesInSeveralBarsNamesTheOtherBars)
{
    // A note's relative place widens its own bar only: notes of one bar
    // leave the view to that bar's re-layout, notes of two bars report the
    // other bar, so that the view is laid out anew.
    GrowVoice(2);
    TScoreElement* here = NoteAt(bar, 20, 1);
    TScoreElement* there = NoteAt(BarAt(1), 22, 1);
    // The buffer is freed each round, so the first selection holds only the note in bar 0.
    for (const int32_t tag : { 1021, 1022 }) {
        FreeListWithItems(&ActiveBuffer());
        SelectElement(here);
        const TInputCommandResult one = ChangeSymbol(tag);
        EXPECT_TRUE(one.Changed) << tag;
        EXPECT_FALSE(one.Recompute || one.OtherBars) << tag;
        // This adds the note in bar 1 to the selection, so the selection now covers two bars and
        // the result names other bars.
        SelectElement(there);
        const TInputCommandResult two = ChangeSymbol(tag);
        EXPECT_TRUE(two.OtherBars) << tag;
    }
    EXPECT_EQ(GetRelativeWidth(there), GetRelativeWidth(here));
}

TEST_F(ChangeSymbolTest, RegisterTwiceRestoresThePatternAndKeepsTheType)
{
    // Byte 7 holds the pattern 0x13 and byte 6 the type, set to 1 by the first 90005 as in the
    // table case.
    TScoreElement* r = Sym(bar, KindAccordionRegister, 1, { { 6, 0 }, { 7, 0x13 } });
    SelectElement(r);
    ChangeSymbol(90005);
    ChangeSymbol(90005);
    EXPECT_EQ(Byte(r, 6), 1);
    EXPECT_EQ(Byte(r, 7), 0x13);
}

// A selection of a whole bar: the note commands change rests and notes only,
// a symbol command only its own kind.
TEST_F(ChangeSymbolTest, CommandsChangeOnlyTheKindsTheyAreMadeFor)
{
    // All three elements are selected, so each tag shows which kinds it touches.
    TScoreElement* note = NoteAt(bar, 20, 1);
    TScoreElement* arrow = Sym(bar, KindArrow, 1, { { 8, 45 }, { 13, 7 } });
    TScoreElement* line = Sym(bar, KindLines, 1, { { 8, 2 } });
    for (int i = 0; i < bar->Elements.Count(); ++i)
        Select(bar, i);
    ChangeSymbol(1001);
    EXPECT_EQ(GetNoteHeadType(note), 1);
    EXPECT_EQ(Byte(arrow, 8), 45);
    EXPECT_EQ(Byte(arrow, 13), 7);
    EXPECT_EQ(Byte(line, 8), 2);
    // Arrow tag 86003 turns only the arrow's angle from 45 to 50.
    ChangeSymbol(86003);
    EXPECT_EQ(Byte(arrow, 8), 50);
    EXPECT_EQ(Byte(line, 8), 2);
    // The layer tag sets layer 2 on the note and on the line alike.
    ChangeSymbol(76005 + 2);
    EXPECT_EQ(GetElementLayer(note), 2);
    EXPECT_EQ(GetElementLayer(line), 2);
}

TEST_F(ChangeSymbolTest, AlternativeFormsCycleInEachElementsOwnGlyphs)
{
    // The number of forms of each kind is the size of its GlyphCodes list in the symbol catalogue.
    const int fermataForms = static_cast<int>(SymbolKindInfo(KindFermata)->GlyphCodes.size());
    const int pedalForms = static_cast<int>(SymbolKindInfo(KindPedal)->GlyphCodes.size());
    ASSERT_GT(fermataForms, 1);
    // The fermata starts at its last form, so one step wraps it to 0.
    TScoreElement* fermata = Sym(bar, KindFermata, 1, { { 6, fermataForms - 1 } });
    TScoreElement* pedal = Sym(bar, KindPedal, 1, { { 6, 0 } });
    SelectElement(fermata);
    SelectElement(pedal);
    // The step is the first element's; each wraps at the end of its own forms.
    ChangeSymbol(76000);
    // The pedal takes the fermata's stepped value fermataForms and wraps it at its own count: with
    // 3 fermata forms the pedal gets 3 if it has more than 3 forms, else 0.
    const int pedalForm = fermataForms < pedalForms ? fermataForms : 0;
    EXPECT_EQ(Byte(fermata, 6), 0);
    EXPECT_EQ(Byte(pedal, 6), pedalForm);
    // Tag 85000 steps only the fermata, from 0 to 1; the pedal keeps its form.
    ChangeSymbol(85000); // the fermata's own key leaves the pedal
    EXPECT_EQ(Byte(fermata, 6), 1);
    EXPECT_EQ(Byte(pedal, 6), pedalForm);
}

TEST_F(ChangeSymbolTest, TwoSlursTakeTheFirstOnesAutomaticFlipped)
{
    GrowVoice(2);
    // The first slur's byte 6 has bit 0x80 set, the second's is clear.
    TScoreElement* a = SlurOn(NoteAt(bar, 20, 1), 0, 0x80);
    TScoreElement* b = SlurOn(NoteAt(bar, 22, 33), 1, 0x00);
    // The end in the next bar has span number 0, the same as slur a.
    TScoreElement* endA = Sym(BarAt(1), KindSlurEnd, 1, { { 11, 0 } });
    SelectElement(a);
    SelectElement(b);
    // Both slurs end at 0xC0: the first slur's 0x80 with 0x40 added, which the second takes
    // although it started at 0; a's end gains 0x40 as well.
    ChangeSymbol(70003);
    EXPECT_EQ(Byte(a, 6), 0xC0);
    EXPECT_EQ(Byte(b, 6), 0xC0);
    EXPECT_EQ(Byte(endA, 6) & 0x40, 0x40);
}

// The dashed drawing reaches the end of each selected slur, in a later bar,
// and the undo entry brings the end back too.
TEST_F(ChangeSymbolTest, SpanStylesReachThePartnerAndUndoCoversIt)
{
    GrowVoice(3);
    // The slur has span number 2 and its end lies two bars later.
    TScoreElement* slur = SlurOn(NoteAt(bar, 20, 1), 2);
    TScoreElement* end = Sym(BarAt(2), KindSlurEnd, 1, { { 11, 2 } });
    TScoreElement* line = Sym(BarAt(0), KindLineStart, 33, { { 11, 3 } });
    // Two line ends in bar 1 with span numbers 3 and 4; only the one with span 3 belongs to the
    // line start.
    TScoreElement* lineEnd = Sym(BarAt(1), KindLineEnd, 1, { { 11, 3 } });
    TScoreElement* otherEnd = Sym(BarAt(1), KindLineEnd, 33, { { 11, 4 } });
    SettleWork();
    slur = BarAt(0)->Elements[1];
    end = BarAt(2)->Elements[0];
    line = BarAt(0)->Elements[2];
    lineEnd = BarAt(1)->Elements[0];
    otherEnd = BarAt(1)->Elements[1];
    const uint64_t start = Digest();
    SelectElement(slur);
    // The slur style reaches the end in bar 2, so the result reports other bars.
    EXPECT_TRUE(ChangeSymbol(70001).OtherBars);
    EXPECT_EQ(Byte(end, 6), 0x80);
    FreeListWithItems(&ActiveBuffer());
    SelectElement(line);
    // Tag 97003 sets byte 8 of the matching end to 2 and leaves the end with span 4 at 0.
    ChangeSymbol(97003);
    EXPECT_EQ(Byte(lineEnd, 8), 2);
    EXPECT_EQ(Byte(otherEnd, 8), 0);
    // Two undo entries, one per command, bring back the ends in other bars too, so the digest
    // matches the start.
    Undo();
    Undo();
    EXPECT_EQ(Digest(), start);
}

// "Bogenende auf 2. Note" from the upper note of a chord: two chords on,
// across the barline, on the note at the same step.
TEST_F(ChangeSymbolTest, SlurEndTwoNotesOnLandsOnTheNoteAtTheSameStep)
{
    GrowVoice(2);
    // A chord at position 97 with notes at steps 20 and 24; the slur starts on the upper one.
    NoteAt(bar, 20, 97);
    TScoreElement* upper = NoteAt(bar, 24, 97);
    for (double position : { 1.0, 33.0 }) {
        NoteAt(BarAt(1), 20, position);
        NoteAt(BarAt(1), 24, position);
    }
    // A step-30 note on layer 1 at position 33; its different layer keeps it out of the counting.
    NoteAt(BarAt(1), 30, 33, 1); // another layer does not count
    TScoreElement* slur = SlurOn(upper, 0, 0x41);
    SetSymbolExtent(slur, 3);
    SettleWork();
    // After two notes the slur is the third element of bar 0.
    slur = BarAt(0)->Elements[2];
    const uint64_t start = Digest();
    SelectElement(slur);
    const TInputCommandResult result = ChangeSymbol(70012);
    EXPECT_TRUE(result.OtherBars);
    TBar* target = BarAt(1);
    // Bar 1 holds four layer-0 notes, the layer-1 note and the new end, which is last.
    ASSERT_EQ(target->Elements.Count(), 6);
    TScoreElement* end = target->Elements[5];
    EXPECT_EQ(GetElementKind(end), KindSlurEnd);
    EXPECT_EQ(GetElementPosition(end), 33);
    // Index 3 is the step-24 note at position 33, two chords on from the slur and at the same step
    // as its note.
    EXPECT_EQ(end->PartnerId, target->Elements[3]->Id);
    EXPECT_EQ(GetSymbolVerticalPosition(end, -1), 24);
    // Bytes 6 to 11 and the extent of the new end are copied from the slur start.
    for (int n = 6; n <= 11; ++n)
        EXPECT_EQ(Byte(end, n), Byte(slur, n)) << n;
    EXPECT_EQ(GetSymbolExtent(end), GetSymbolExtent(slur));
    // The selection moves to the new end only.
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, end);
    Undo();
    EXPECT_EQ(Digest(), start);
}

TEST_F(ChangeSymbolTest, SlurWithoutAFurtherNoteGetsNoEndAndNoEntry)
{
    TScoreElement* slur = SlurOn(NoteAt(bar, 20, 97), 0);
    SelectElement(slur);
    // With no later note in the voice, tag 70011 adds no end and reports no change.
    EXPECT_FALSE(ChangeSymbol(70011).Changed);
    EXPECT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(UndoList().Count(), 0);
    // The selection stays on the slur.
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, slur);
}

TEST_F(ChangeSymbolTest, BracketEndTwoNotesOnIsLabelledAsTriplet)
{
    TScoreElement* first = NoteAt(bar, 20, 1);
    NoteAt(bar, 21, 33);
    NoteAt(bar, 22, 65);
    // The bracket start carries span number 4 and byte 9 at 255.
    TScoreElement* bracket = Sym(bar, KindBracketStart, 1, { { 11, 4 }, { 9, 255 } });
    SetElementLayer(bracket, GetElementLayer(first));
    bar->TextLines = { "x" };
    SelectElement(bracket);
    // Tag 72023 puts the end two notes on, at position 65, with the same span number.
    ChangeSymbol(72023);
    TScoreElement* end = bar->Elements[bar->Elements.Count() - 1];
    EXPECT_EQ(GetElementKind(end), KindBracketEnd);
    EXPECT_EQ(GetElementPosition(end), 65);
    EXPECT_EQ(Byte(end, 11), 4);
    // A line "3" is appended after the existing "x", and the bracket's byte 9 becomes 1, the index
    // of that line.
    ASSERT_EQ(bar->TextLines.size(), 2u);
    EXPECT_EQ(bar->TextLines[1], "3");
    EXPECT_EQ(Byte(bracket, 9), 1);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, bracket);
}

// Metre, clef and key go on into the following bars up to the next change
// of their kind or the next section start, and one bars entry takes them
// all back.
TEST_F(ChangeSymbolTest, ChangesCarryIntoTheFollowingBarsAndUndoTakesThemBack)
{
    GrowVoice(6);
    // The metre sits at position 2046 of bar 0, and a second metre sits at the same position in
    // bar 3.
    TScoreElement* metre = Sym(BarAt(0), KindTimeSignatureChange, 2046, { { 6, 4 }, { 7, 4 } });
    Sym(BarAt(3), KindTimeSignatureChange, 2046, { { 6, 6 }, { 7, 8 } });
    TScoreElement* clef = Sym(BarAt(1), KindClefChange, 1, { { 6, 0 } });
    // Bar 4 is marked as a section start.
    BarAt(4)->Header.SectionFlags = 1;
    TScoreElement* key = Sym(BarAt(2), KindKeyChange, 2046, { { 6, 8 }, { 7, 8 } });
    SettleWork();
    metre = BarAt(0)->Elements[0];
    clef = BarAt(1)->Elements[0];
    key = BarAt(2)->Elements[0];
    const uint64_t start = Digest();
    SelectElement(metre);
    // Setting the numerator to 3 changes bars 1 to 3 only; bar 4, where the next metre change and
    // the section start meet, keeps 4.
    ChangeSymbol(102003);
    std::vector<int> numerators;
    for (int b = 0; b < 6; ++b)
        numerators.push_back(BarAt(b)->Header.Numerator);
    EXPECT_EQ(numerators, (std::vector<int> { 4, 3, 3, 3, 4, 4 }));
    EXPECT_EQ(BarAt(1)->Header.NominalLength, 97);
    FreeListWithItems(&ActiveBuffer());
    SelectElement(clef);
    // After the clef command bars 2 and 3 read clef 1; bar 1 and bars from the section start on
    // stay at 0.
    ChangeSymbol(103000);
    std::vector<int> clefs;
    for (int b = 0; b < 6; ++b)
        clefs.push_back(BarAt(b)->Header.Clef);
    EXPECT_EQ(clefs, (std::vector<int> { 0, 0, 1, 1, 0, 0 }));
    FreeListWithItems(&ActiveBuffer());
    SelectElement(key);
    // Bar 4's key is taken before the command, to show the section start stops the key from
    // carrying on.
    const int keyAfterSection = BarAt(4)->Header.Key;
    // The key step from 8 to 9 reaches bar 3 and sets Recompute.
    EXPECT_TRUE(ChangeSymbol(104001).Recompute);
    EXPECT_EQ(BarAt(3)->Header.Key, 9);
    EXPECT_EQ(BarAt(4)->Header.Key, keyAfterSection);
    // Each of the three commands records one entry however many bars it changed, and three undos
    // restore the digest.
    EXPECT_EQ(UndoList().Count(), 3);
    for (int i = 0; i < 3; ++i)
        Undo();
    EXPECT_EQ(Digest(), start);
}

TEST_F(ChangeSymbolTest, NothingToChangeRecordsNothing)
{
    AddElement(bar, 25, 1);
    // With nothing selected there is nothing to change.
    EXPECT_FALSE(ChangeSymbol(86003).Changed); // empty selection
    Select(bar, 0);
    EXPECT_FALSE(ChangeSymbol(86003).Changed); // no arrow selected
    // 76102 and 12345 change nothing either, even with a note selected.
    EXPECT_FALSE(ChangeSymbol(76102).Changed); // not a change of this command
    EXPECT_FALSE(ChangeSymbol(12345).Changed);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(ChangeSymbolTest, SaveAsDefaultKeepsOffsetsAndBytesOfTheKind)
{
    // Element bytes 6, 7, 10 and 14 are set so their values can be found again among the kind's
    // default bytes.
    TScoreElement* letter = Sym(bar, KindLetter, 1, { { 6, 2 }, { 7, 'Q' }, { 10, 5 }, { 14, 9 } });
    SetSymbolVerticalPosition(letter, -3.25);
    SetHorizontalOffset(letter, -12);
    SelectElement(letter);
    ChangeSymbol(76100);
    const TParameterSet& p = Params();
    // The vertical position -3.25 is saved as a whole part of -4 plus a fraction in default byte
    // 9.
    EXPECT_EQ(p.SymbolDefaultValue(KindLetter), -4);
    EXPECT_EQ(p.SymbolDefaultByte(KindLetter, 9), 6); // -4 + 6/8 = -3.25
    // The horizontal offset -12 is stored in default byte 2 and read back as a signed byte.
    EXPECT_EQ(static_cast<int8_t>(p.SymbolDefaultByte(KindLetter, 2)), -12);
    // Element bytes 6, 7, 10 and 14 land in default bytes 3, 4, 8 and 13.
    EXPECT_EQ(p.SymbolDefaultByte(KindLetter, 3), 2);
    EXPECT_EQ(p.SymbolDefaultByte(KindLetter, 4), 'Q');
    EXPECT_EQ(p.SymbolDefaultByte(KindLetter, 8), 5);
    EXPECT_EQ(p.SymbolDefaultByte(KindLetter, 13), 9);
    ASSERT_EQ(UndoList().Count(), 1);
    // Saving the default is undoable; after Undo default byte 4 reads 0 again.
    Undo();
    EXPECT_EQ(Params().SymbolDefaultByte(KindLetter, 4), 0);
    // In lyrics mode the offset becomes the lyric syllables' own.
    bar = CurrentWork().VoiceList[0]->Bars[0];
    // With input mode 3 the saved offset becomes the lyrics base offset, 22.5 here, rather than a
    // default of the word kind.
    Modes.InputMode = 3;
    TScoreElement* word = Sym(bar, KindWord, 1);
    SetSymbolVerticalPosition(word, 22.5);
    FreeListWithItems(&ActiveBuffer());
    SelectElement(word);
    ChangeSymbol(76100);
    EXPECT_DOUBLE_EQ(Params().LyricsBaseOffset(), 22.5);
}

} // namespace
} // namespace mvd::test
