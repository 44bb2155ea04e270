/*
 * Tests the key handling of text entry: tags that change the fields of a chord symbol, digits for
 * numbers, figured bass signs and their extension lines, lyrics typed key by key or as a whole
 * text, fonts chosen from a word list, step keys that move the cursor and make placeholders, and
 * the space key that toggles parts per bar or widens the selection. Most tests put notes into the
 * fixture's bars, attach a text element to a note with TextAt, and send key tags through the entry
 * functions together with a shared context. They then check element bytes, cursor, selection and
 * undo entries. Several take a work digest first and undo all edits at the end to show each change
 * was recorded.
 */
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "FontRec.h"
#include "FontTable.h"
#include "Settings.h"
#include "SystemDef.h"
#include "TextEntryKeys.h"

#include <cstring>

namespace mvd::test {
namespace {

// Fields of a chord symbol as the keys see them.
constexpr size_t FNew = 0, FRoot = 1, FRootAccidental = 2, FBass = 5, FBassAccidental = 6, FType = 10,
                 FNaming1 = 11, FNaming2 = 12, FNaming3 = 13, FNumeric = 14, FRowFilled = 17, FRowNumber = 18;

// Fixture with one key context that points at its own line number and word list. Tests change
// those members and the next key sees the change.
class TextEntryKeysTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        Settings.DeltaTaktePaarSuche = 5;
        // The context keeps pointers to fixture members, which live as long as the test.
        context.FiguredBassLineNumber = &lineNumber;
        context.WordList = &words;
        // Input mode 1 is the default here. The lyrics tests switch to 3 themselves.
        Modes.InputMode = 1;
    }
    // The element kind is step + 5, so step 20 gives kind 25, the value KindsOf reports for notes.
    TScoreElement* Note(TBar* b, int step, double position, int layer = 0)
    {
        TScoreElement* e = AddElement(b, step + 5, position);
        SetElementLayer(e, layer);
        return e;
    }
    // A text element of the kind attached to the note, selected and the
    // cursor on it.
    TScoreElement* TextAt(TScoreElement* note, int kind, bool fresh = false)
    {
        TBar* b = note->Place.Bar;
        TScoreElement* e = AddElement(b, kind, GetElementPosition(note));
        SetElementLayer(e, GetElementLayer(note));
        e->PartnerId = note->Id;
        SetSymbolAttached(e, true);
        if (fresh)
            SetElementByte(e, 5, 2);
        // A word gets a new, empty text line in its bar. Its index, size − 1, goes into byte 7,
        // which TextOf reads back.
        if (kind == KindWord) {
            b->TextLines.emplace_back();
            SetElementByte(e, 7, static_cast<uint8_t>(b->TextLines.size() - 1));
            SetElementByte(e, 9, 1);
        }
        // The element is added to the selection and the cursor is set to its bar and index. Keys
        // act on this element unless a test moves the cursor.
        Select(b, e->Place.Index);
        Cursor.Taak = b->BarIndex;
        Cursor.Elak = e->Place.Index;
        return e;
    }
    static std::string TextOf(TScoreElement* word)
    {
        return word->Place.Bar->TextLines[GetElementByte(word, 7)];
    }
    // Zero-initialised fields, the starting state for every chord case.
    TChordSymbolFields Fields() const
    {
        TChordSymbolFields f {};
        return f;
    }
    // Unpacks the element's stored bytes into fields, so the result reflects what a key wrote into
    // the element.
    static TChordSymbolFields Chord(TScoreElement* e)
    {
        TChordSymbolFields f;
        UnpackChordSymbol(e, f);
        return f;
    }
    static std::vector<int> KindsOf(TBar* b)
    {
        std::vector<int> kinds;
        for (int i = 0; i < b->Elements.Count(); ++i)
            kinds.push_back(GetElementKind(b->Elements[i]));
        return kinds;
    }

    // Passed to every key function. It carries the pointers set in SetUp.
    TTextKeyContext context;
    int32_t lineNumber = 0;
    TRecordList words;
    // A default sheet for the tests where the naming option plays no part.
    TSystemDef sheet;
};

// Sends tags 351, 353 and 351 to a new chord symbol and records the row number after each, or -1
// while no row is filled. The rows read 1, then 13, then nothing.
TEST_F(TextEntryKeysTest, ChordRowsCountUpAndEmptyAtFifteen)
{
    TChordSymbolFields f = Fields();
    f[FNew] = 1;
    std::vector<int> numbers;
    // FRowFilled chooses between the row number and -1, so an emptied row shows as -1 even if
    // FRowNumber keeps a value.
    for (int32_t tag : { 351, 353, 351 }) {
        ApplyChordKey(tag, f, sheet);
        numbers.push_back(f[FRowFilled] ? f[FRowNumber] : -1);
    }
    EXPECT_EQ(numbers, (std::vector<int> { 1, 13, -1 }));
    // A row number leaves a new chord symbol a placeholder.
    EXPECT_EQ(f[FNew], 1);
    // The first root key ends the placeholder state: FNew drops to 0 and the root becomes 2.
    ApplyChordKey(302, f, sheet);
    EXPECT_EQ(f[FNew], 0);
    EXPECT_EQ(f[FRoot], 2);
}

// Seven presses of tag 201 step FRowNumber through 2, 3, 4, 5, 0, 1, 2. The same key sets the root
// to 7 and clears the numeric flag.
TEST_F(TextEntryKeysTest, PauseStepsItsValueThroughFiveBackToZero)
{
    TChordSymbolFields f = Fields();
    f[FRoot] = 4;
    f[FNumeric] = 1;
    std::vector<int> values;
    for (int i = 0; i < 7; ++i) {
        ApplyChordKey(201, f, sheet);
        values.push_back(f[FRowNumber]);
    }
    EXPECT_EQ(values, (std::vector<int> { 2, 3, 4, 5, 0, 1, 2 }));
    EXPECT_EQ(f[FRoot], 7);
    EXPECT_EQ(f[FNumeric], 0);
}

// One case of the table: fields set in Before, the tags sent in order, and the fields checked in
// After. SheetNaming goes into option 14 of the sheet.
struct TChordCase {
    const char* Name;
    std::vector<std::pair<size_t, int>> Before;
    std::vector<int32_t> Tags;
    std::vector<std::pair<size_t, int>> After;
    int SheetNaming = 0;
};

TEST_F(TextEntryKeysTest, ChordKeysToggleAndFollowTheNaming)
{
    // Repeated tags show the toggles: a tag sent twice gives back the start value. A second key on
    // the same field replaces the first one's value.
    const TChordCase cases[] = {
        { "Moll twice", {}, { 341, 341 }, { { FType, 0 } } },
        { "Moll", {}, { 341 }, { { FType, 1 } } },
        { "Basston C on C", { { FBass, 3 } }, { 321 }, { { FBass, 0 } } },
        { "Basston A on A", { { FBass, 1 } }, { 320 }, { { FBass, 0 } } },
        { "Basston A on H", { { FBass, 2 } }, { 320 }, { { FBass, 1 } } },
        { "B on naming 0", {}, { 369 }, { { FRoot, 1 }, { FRootAccidental, 2 }, { FNaming2, 1 } } },
        { "B on naming 1", { { FNaming1, 1 } }, { 369 }, { { FRoot, 1 }, { FRootAccidental, 0 }, { FNaming1, 1 } } },
        { "B where the sheet names as 2", { { FNaming3, 1 } }, { 369 },
            { { FRootAccidental, 2 }, { FNaming3, 1 } }, 2 },
        { "H on naming 1", { { FNaming1, 1 }, { FRootAccidental, 2 } }, { 301 },
            { { FRoot, 1 }, { FRootAccidental, 0 }, { FNaming1, 0 } } },
        { "Basston B on naming 0", {}, { 371 }, { { FBass, 2 }, { FBassAccidental, 2 }, { FNaming2, 1 } } },
        { "sharp twice", {}, { 307, 307 }, { { FRootAccidental, 0 } } },
        { "sharp then flat", {}, { 307, 308 }, { { FRootAccidental, 2 } } },
        { "numeric root", { { FNew, 1 } }, { 497 }, { { FRoot, 2 }, { FNumeric, 1 }, { FNew, 0 } } },
        { "numeric bass of a new chord", { { FNew, 1 } }, { 517 }, { { FRoot, 10 }, { FBass, 2 }, { FNumeric, 1 } } },
        { "Basston X", {}, { 374 }, { { FBass, 10 } } },
        { "remove", {}, { 373 }, { { FNew, 1 } } },
        { "unten maj cycles", { { 17 + 8 + 2, 6 } }, { 494 }, { { 17 + 8 + 2, 0 } } },
        { "mitte flat", {}, { 481 }, { { 17 + 4 + 3, 2 } } },
        { "no diagram for the variant", { { 16, 3 } }, { 510 }, { { 16, 0 } } },
    };
    for (const TChordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChordSymbolFields f = Fields();
        // The field values are cast to bytes because TChordSymbolFields holds uint8_t values.
        for (const auto& [field, v] : c.Before)
            f[field] = static_cast<uint8_t>(v);
        TSystemDef named;
        // A fresh sheet per case, so only the case that sets SheetNaming sees a naming other than
        // 0.
        named.SheetOptions[14] = static_cast<uint8_t>(c.SheetNaming);
        for (int32_t tag : c.Tags)
            ApplyChordKey(tag, f, named);
        for (const auto& [field, v] : c.After)
            EXPECT_EQ(f[field], v) << "field " << field;
    }
}

// Each key edits its own kind: a note selected beside the chord symbol
// keeps its bytes.
TEST_F(TextEntryKeysTest, ChordKeysEditOnlyChordSymbols)
{
    TScoreElement* note = Note(bar, 20, 1);
    TScoreElement* chord = TextAt(note, KindChordSymbol, true);
    // The note is also selected, to show that a chord key leaves the note's packed bytes alone.
    Select(bar, 0);
    const TScoreElement before = *note;
    const TInputCommandResult result = ChordSymbolKey(302, context);
    EXPECT_TRUE(result.Refresh);
    EXPECT_EQ(Chord(chord)[FRoot], 2);
    EXPECT_EQ(note->Packed, before.Packed);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Akkord\xE4nderung");
    // One undo entry with its caption and caller value, even though two elements are selected.
    EXPECT_EQ(UndoList()[0]->CallerValue, 171);
}

// "Begleitung aus letztem Takt wiederholen" copies the chord symbols of the
// bar before once, as new elements, whatever is selected.
TEST_F(TextEntryKeysTest, AccompanimentIsCopiedOnceAsNewElements)
{
    // Two bars: bar 0 has notes at 1 and 65 with a chord symbol each, and bar 1 has a note with
    // its own chord symbol.
    GrowVoice(2);
    TScoreElement* a = Note(BarAt(0), 20, 1);
    TScoreElement* b = Note(BarAt(0), 20, 65);
    Note(BarAt(1), 20, 1);
    TScoreElement* chordA = TextAt(a, KindChordSymbol);
    TScoreElement* chordB = TextAt(b, KindChordSymbol);
    TScoreElement* own = TextAt(BarAt(1)->Elements[0], KindChordSymbol);
    Select(BarAt(0), chordA->Place.Index);
    // The digest is taken only after SettleWork, so the final comparison after Undo does not
    // depend on settling.
    SettleWork();
    const uint64_t start = Digest();
    FreeListWithItems(&ActiveBuffer());
    // The two chord symbols of bar 0, elements 2 and 3 after the two notes, are selected. The
    // cursor then moves to bar 1.
    for (int i = 0; i < 2; ++i)
        Select(BarAt(0), 2 + i);
    Cursor.Taak = 1;
    Cursor.Elak = 1;
    ChordSymbolKey(312, context);
    // Bar 1 holds its note, its own chord symbol and two copies from bar 0. Each copy appears only
    // once, whatever was selected.
    EXPECT_EQ(KindsOf(BarAt(1)), (std::vector<int> { 25, 75, 75, 75 }));
    std::vector<int32_t> ids;
    for (int i = 0; i < BarAt(1)->Elements.Count(); ++i)
        ids.push_back(BarAt(1)->Elements[i]->Id);
    std::sort(ids.begin(), ids.end());
    // After sorting, adjacent_find returns end only if no two ids are equal, so each copy got an
    // id of its own.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // The copy from 65 is not attached to any note (partner -1) and keeps the position of its
    // source.
    EXPECT_EQ(BarAt(1)->Elements[3]->PartnerId, -1);
    EXPECT_EQ(GetElementPosition(BarAt(1)->Elements[3]), 65);
    (void)chordB;
    (void)own;
    ASSERT_EQ(UndoList().Count(), 1);
    Undo();
    EXPECT_EQ(Digest(), start);
}

// Digits append while the number stays within 255: 2, then 25, then 256 would be too large, so 6
// starts anew. Typing clears bit 2 of byte 5.
TEST_F(TextEntryKeysTest, NumbersAppendDigitsUpTo255AndRestart)
{
    TScoreElement* n = TextAt(Note(bar, 20, 1), KindNumbers, true);
    std::vector<int> numbers;
    for (int32_t digit : { 2, 5, 6 }) {
        NumberKey(390 + digit);
        numbers.push_back(GetElementByte(n, 6));
    }
    EXPECT_EQ(numbers, (std::vector<int> { 2, 25, 6 }));
    EXPECT_EQ(GetElementByte(n, 5) & 2, 0);
    // With byte 9 set, the next digit replaces the number: 3 instead of 63. Byte 9 is cleared
    // again.
    SetElementByte(n, 9, 1);
    NumberKey(393);
    EXPECT_EQ(GetElementByte(n, 6), 3);
    EXPECT_EQ(GetElementByte(n, 9), 0);
    NumberKey(400);
    NumberKey(400);
    EXPECT_EQ(GetElementByte(n, 7), 0);
    NumberKey(400);
    NumberKey(401);
    EXPECT_EQ(GetElementByte(n, 7), 2);
    EXPECT_EQ(UndoList()[0]->Caption, "Fingersatzeingabe");
    const int entries = UndoList().Count();
    // Tag 200 pressed twice sets the number step choice to 6 and records no undo entry.
    NumberKey(200);
    NumberKey(200);
    EXPECT_EQ(Params().NumberStepChoice(), 6);
    EXPECT_EQ(UndoList().Count(), entries);
}

// Both signs are selected: TextAt selected the second and Select adds the first. Every key changes
// both of them, and each key records one entry, five in all.
TEST_F(TextEntryKeysTest, FiguredBassKeysChangeEverySelectedSign)
{
    TScoreElement* first = TextAt(Note(bar, 20, 1), KindFiguredBass, true);
    TScoreElement* second = TextAt(Note(bar, 20, 33), KindFiguredBass, true);
    Select(bar, first->Place.Index);
    FiguredBassKey(350, context); // oben 0
    FiguredBassKey(390, context); // oben sharp
    FiguredBassKey(580, context); // interval unten sharp
    FiguredBassKey(423, context); // mitte bracketed
    for (TScoreElement* e : { first, second }) {
        TFiguredBassFields f;
        UnpackFiguredBass(e, f);
        EXPECT_EQ(f[0], 0);
        EXPECT_EQ(f[1], 17);
        EXPECT_EQ(f[12], 1);
        EXPECT_EQ(f[6 + 3], 1);
    }
    // Key 351 changes field 1 of both signs from 17 to 1.
    FiguredBassKey(351, context);
    TFiguredBassFields f;
    UnpackFiguredBass(second, f);
    EXPECT_EQ(f[1], 1);
    ASSERT_EQ(UndoList().Count(), 5);
    EXPECT_EQ(UndoList()[0]->Caption, "Generalbasseingabe");
    EXPECT_EQ(UndoList()[0]->CallerValue, 145);
}

// The float is copied into a stored record of 18 bytes per kind, counted from kind 70, at byte 14
// of that record. memcpy is used because the bytes need not be aligned for a float.
TEST_F(TextEntryKeysTest, FiguredBassExtensionLinesArePairedByTheirNumber)
{
    GrowVoice(2);
    float base = 4;
    std::memcpy(Params().Stored.data() + 18 * (KindFiguredBass - 70) + 14, &base, sizeof base);
    TScoreElement* from = TextAt(Note(BarAt(0), 20, 1), KindFiguredBass);
    FiguredBassKey(430, context); // mitte Strichanfang
    TScoreElement* start = BarAt(0)->Elements[BarAt(0)->Elements.Count() - 1];
    EXPECT_EQ(GetElementKind(start), KindLineStart);
    // The cursor stays on the figured bass sign. It does not move to the line start it made.
    EXPECT_EQ(Cursor.Elak, from->Place.Index);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(start, -1), 10);
    EXPECT_EQ(GetHorizontalOffset(start, -1), 10);
    FreeListWithItems(&ActiveBuffer());
    TextAt(Note(BarAt(1), 20, 1), KindFiguredBass);
    // The end key reads the line number through the context pointer and pairs with the start that
    // carries it in byte 11.
    lineNumber = GetElementByte(start, 11);
    FiguredBassKey(431, context);
    TScoreElement* end = BarAt(1)->Elements[BarAt(1)->Elements.Count() - 1];
    EXPECT_EQ(GetElementKind(end), KindLineEnd);
    EXPECT_EQ(GetElementByte(end, 11), GetElementByte(start, 11));
    EXPECT_EQ(GetHorizontalOffset(end, -1), -10);
    EXPECT_EQ(UndoList()[1]->Caption, "Generalbassstricheingabe Ende");
    EXPECT_EQ(UndoList()[1]->CallerValue, 146);
}

// Delete on an empty syllable leaves it empty. Four keys append, and delete removes the last
// character. The verse keys set CurrentVerse and the syllable's height.
TEST_F(TextEntryKeysTest, LyricsAppendDeleteAndVerses)
{
    Modes.InputMode = 3;
    TScoreElement* word = TextAt(Note(bar, 20, 1), KindWord);
    LyricsKey(450, context);
    EXPECT_EQ(TextOf(word), "");
    for (int32_t tag : { 340, 301, 326, 393 })
        LyricsKey(tag, context);
    EXPECT_EQ(TextOf(word), "Ab\xFC.");
    LyricsKey(450, context);
    EXPECT_EQ(TextOf(word), "Ab\xFC");
    // "keine Strophe": no verse, and with the option the offset of the first.
    float baseHeight = 24;
    std::memcpy(Params().Stored.data() + 18 * (KindTimeSignatureChange - 70) + 14, &baseHeight, sizeof baseHeight);
    Params().Stored[1438] = 1;
    Params().Stored[1431] = 3;
    LyricsKey(433, context);
    EXPECT_EQ(Entry.CurrentVerse, 2);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(word, -1), 18);
    LyricsKey(430, context);
    // 255 stands for no verse: byte 9 is cleared and the syllable goes to the base height of 24.
    EXPECT_EQ(Entry.CurrentVerse, 255);
    EXPECT_EQ(GetElementByte(word, 9), 0);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(word, -1), 24);
    // A text line byte that names no line reads as empty and gets one.
    SetElementByte(word, 7, 77);
    LyricsKey(302, context);
    EXPECT_EQ(TextOf(word), "c");
}

// Text typed as a whole (a composed character, an input method's word):
// every selected syllable takes it with one undo entry; it never steps, and
// a syllable the work file could not keep whole stays as it was.
TEST_F(TextEntryKeysTest, TypedTextGoesIntoEverySelectedSyllableWithOneEntry)
{
    // Lyrics mode with verse 0. The first syllable already holds "caf" and the second is empty, so
    // both show how the typed text is appended.
    Modes.InputMode = 3;
    Entry.CurrentVerse = 0;
    TScoreElement* first = TextAt(Note(bar, 20, 1), KindWord);
    TScoreElement* second = TextAt(Note(bar, 21, 33), KindWord);
    const int firstIndex = first->Place.Index;
    const int secondIndex = second->Place.Index;
    bar->TextLines[GetElementByte(first, 7)] = "caf";
    const uint64_t start = Digest();
    const int entries = UndoList().Count();
    TypeLyricsText("\xE9-\xD1", context);
    EXPECT_EQ(TextOf(first), "caf\xE9-\xD1");
    EXPECT_EQ(TextOf(second), "\xE9-\xD1");
    // The hyphen inside typed text is kept as text. The cursor does not step.
    EXPECT_EQ(Cursor.Elak, second->Place.Index) << "a typed hyphen is text, no step";
    EXPECT_EQ(UndoList().Count(), entries + 1);
    // An empty text records no undo entry.
    TypeLyricsText("", context);
    EXPECT_EQ(UndoList().Count(), entries + 1);
    Undo();
    EXPECT_EQ(Digest(), start);
    // Up to the limit of a bar's text line, not beyond.
    first = BarAt(0)->Elements[firstIndex];
    second = BarAt(0)->Elements[secondIndex];
    FreeListWithItems(&ActiveBuffer());
    Select(BarAt(0), firstIndex);
    Select(BarAt(0), secondIndex);
    // The second line holds Max − 1 characters. Adding "bc" would give Max + 1, so the second
    // syllable refuses it while the first still takes it. Adding "b" gives exactly Max and is
    // kept.
    BarAt(0)->TextLines[GetElementByte(second, 7)] = std::string(MaxBarTextLineLength - 1, 'a');
    TypeLyricsText("bc", context);
    EXPECT_EQ(TextOf(first), "cafbc");
    EXPECT_EQ(TextOf(second), std::string(MaxBarTextLineLength - 1, 'a'));
    TypeLyricsText("b", context);
    EXPECT_EQ(TextOf(second).size(), MaxBarTextLineLength);
}

// In lyrics mode "-" appends and steps to the next note, where a syllable
// is made; Ctrl+- only appends. After "keine Strophe" every step makes a
// new syllable.
TEST_F(TextEntryKeysTest, HyphenStepsOnlyInLyricsModeWithOneEntry)
{
    GrowVoice(2);
    Note(BarAt(0), 20, 1);
    TScoreElement* next = Note(BarAt(1), 21, 1);
    TScoreElement* word = TextAt(BarAt(0)->Elements[0], KindWord);
    // A syllable of the verse already at the next note.
    TScoreElement* there = TextAt(next, KindWord);
    FreeListWithItems(&ActiveBuffer());
    Select(BarAt(0), word->Place.Index);
    Cursor.Taak = 0;
    Cursor.Elak = word->Place.Index;
    // Byte 9 of the word is set to 1 before the step, the value TextAt also gives a word.
    SetElementByte(word, 9, 1);
    BarAt(0)->TextLines[GetElementByte(word, 7)] = "Hal";
    BarAt(1)->TextLines[GetElementByte(there, 7)] = "lo";
    SettleWork();
    // After SettleWork the word is element 1 of bar 0, so the pointer, the selection and the
    // cursor are set again to that index.
    word = BarAt(0)->Elements[1];
    Select(BarAt(0), 1);
    Cursor.Elak = 1;
    const uint64_t start = Digest();
    // Outside lyrics mode the hyphen key only appends; the cursor stays in bar 0. The next delete
    // removes the hyphen again.
    Modes.InputMode = 1;
    LyricsKey(392, context);
    EXPECT_EQ(TextOf(word), "Hal-");
    EXPECT_EQ(Cursor.Taak, 0);
    LyricsKey(450, context);
    Modes.InputMode = 3;
    Entry.CurrentVerse = 0;
    LyricsKey(417, context);
    EXPECT_EQ(Cursor.Taak, 0);
    LyricsKey(450, context);
    const int entries = UndoList().Count();
    // In lyrics mode the same key appends and steps to bar 1 with one undo entry. The cursor lands
    // on the syllable already there instead of making a new one.
    LyricsKey(392, context);
    EXPECT_EQ(UndoList().Count(), entries + 1);
    EXPECT_EQ(TextOf(word), "Hal-");
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(BarAt(1)->Elements[Cursor.Elak]->Id, BarAt(1)->Elements[1]->Id); // the syllable there
    // Without a verse the step makes a new syllable.
    Entry.CurrentVerse = 255;
    Cursor.Taak = 0;
    Cursor.Elak = 1;
    FreeListWithItems(&ActiveBuffer());
    Select(BarAt(0), 1);
    StepKey(660, context);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(BarAt(1)->Elements.Count(), 3);
    EXPECT_EQ(GetElementByte(BarAt(1)->Elements[2], 9), 0);
    // All undo entries are undone, and the work must match the digest taken after SettleWork.
    while (UndoList().Count() > 0)
        Undo();
    EXPECT_EQ(Digest(), start);
}

// "H" matches no listed word exactly, so byte 8 stays 0. "Hi" matches, adds one entry to the font
// table and stores its id in byte 8.
TEST_F(TextEntryKeysTest, WordListGivesTheFontOutsideLyricsMode)
{
    TFontRec font;
    font.Name = "Courier";
    font.Size = -14;
    font.Bold = FontStyleOn;
    words.push_back(MakeWordRecord("Hx", font));
    words.push_back(MakeWordRecord("Hi", font));
    EXPECT_EQ(FontOfWordRecord(words[1]).Name, "Courier");
    EXPECT_EQ(FontOfWordRecord(words[1]).Bold, FontStyleOn);
    Params().Stored[1437] = 1;
    TScoreElement* word = TextAt(Note(bar, 20, 1), KindWord);
    LyricsKey(347, context); // "H"
    EXPECT_EQ(GetElementByte(word, 8), 0);
    const size_t fonts = WorkHeader().FontTable.size();
    LyricsKey(308, context); // "i"
    ASSERT_EQ(WorkHeader().FontTable.size(), fonts + 1);
    EXPECT_EQ(GetElementByte(word, 8), WorkHeader().FontTable.back().Id);
    // The new font entry is in the work's header: the whole work is kept.
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Kind, BufferWholeWork);
    Undo();
    EXPECT_EQ(WorkHeader().FontTable.size(), fonts);
}

// Typing through listed words switches the font at each word that matches
// exactly; a text that matches no word keeps the font it has. Lyrics mode
// and the option switched off never touch the font.
TEST_F(TextEntryKeysTest, WordListFontFollowsTheTypedText)
{
    TFontRec courier;
    courier.Name = "Courier";
    courier.Size = -14;
    courier.Bold = FontStyleOn;
    TFontRec times;
    times.Name = "Times";
    times.Size = -12;
    times.Italic = FontStyleOn;
    words.push_back(MakeWordRecord("Da", courier));
    words.push_back(MakeWordRecord("Dal", times));
    words.push_back(MakeWordRecord("da", times));
    // The font the word shows after each key: "" is the font it started with.
    struct TStep {
        int32_t Tag;
        const char* Text;
        const char* Font;
    };
    // Each step lists the key, the text that should result and the font name expected afterwards.
    // "" stands for no font set.
    const std::vector<TStep> typing {
        { 343, "D", "" },          // no word "D"
        { 300, "Da", "Courier" },  // "Da"
        { 311, "Dal", "Times" },   // the longer word
        { 323, "Dalx", "Times" },  // matches nothing: kept
        { 450, "Dal", "Times" },
        { 450, "Da", "Courier" },  // back to the shorter word
        { 450, "D", "Courier" },
        { 450, "", "Courier" },    // an empty text matches nothing
        { 303, "d", "Courier" },
        { 300, "da", "Times" },    // case matters
    };
    struct TCase {
        const char* Name;
        bool Option;
        int Mode;
    };
    for (const TCase& c : { TCase { "word mode", true, 1 }, TCase { "option off", false, 1 },
             TCase { "lyrics mode", true, 3 } }) {
        SCOPED_TRACE(c.Name);
        Params().SetFontsFromWordList(c.Option);
        Modes.InputMode = c.Mode;
        FreeListWithItems(&ActiveBuffer());
        TScoreElement* word = TextAt(Note(bar, 20, 1), KindWord);
        // The font switches only with the option on and outside lyrics mode (mode 3).
        const bool switches = c.Option && c.Mode != 3;
        for (const TStep& step : typing) {
            SCOPED_TRACE(step.Text);
            LyricsKey(step.Tag, context);
            ASSERT_EQ(TextOf(word), step.Text);
            const int id = GetElementByte(word, 8);
            // Id 0 means the word has no font of its own and is compared as "". Any other id is
            // looked up in the work's font table.
            const std::string font
                = id == 0 ? std::string() : WorkHeader().FontTable[FindFontEntryById(WorkHeader(), id)].Font.Name;
            EXPECT_EQ(font, switches ? step.Font : "");
        }
        // Text typed at once is judged as a whole.
        FreeListWithItems(&ActiveBuffer());
        TScoreElement* typed = TextAt(Note(bar, 20, 33), KindWord);
        // The typed "Dal" matches a listed word, so the syllable gets a font exactly in the cases
        // that switch.
        TypeLyricsText("Dal", context);
        EXPECT_EQ(GetElementByte(typed, 8) != 0, switches);
    }
}

// Three bars with notes at 1, 33, 65 and 97. A fresh chord placeholder sits at 97 in bar 0,
// element 4 once the four notes come first.
TEST_F(TextEntryKeysTest, StepKeysMoveByTheChoiceAndMakeTheNextPlaceholder)
{
    GrowVoice(3);
    for (int b = 0; b < 3; ++b)
        for (double position : { 1.0, 33.0, 65.0, 97.0 })
            Note(BarAt(b), 20, position);
    Params().SetChordStepChoice(2); // quarters
    TScoreElement* chord = TextAt(BarAt(0)->Elements[3], KindChordSymbol, true);
    SettleWork();
    Cursor.Taak = 0;
    Cursor.Elak = 4;
    Select(BarAt(0), 4);
    const uint64_t start = Digest();
    // From 97 a quarter reaches the nominal length 129: position 1 of the next bar.
    StepKey(360, context);
    // Stepping a quarter from 97 reaches 129, the bar's nominal length, so the cursor goes to bar
    // 1 position 1 and a new chord placeholder is made there.
    EXPECT_EQ(Cursor.Taak, 1);
    TScoreElement* made = BarAt(1)->Elements[Cursor.Elak];
    EXPECT_EQ(GetElementKind(made), KindChordSymbol);
    EXPECT_EQ(GetElementPosition(made), 1);
    // The placeholder left behind went.
    EXPECT_EQ(KindsOf(BarAt(0)), (std::vector<int> { 25, 25, 25, 25 }));
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, made);
    EXPECT_EQ(UndoList()[0]->Caption, "Pilgerschritt");
    // Back from 1: to the last rest or note of the bar before, at its place.
    StepKey(361, context);
    // The step back lands on the last note of bar 0, at 97.
    EXPECT_EQ(Cursor.Taak, 0);
    EXPECT_EQ(GetElementPosition(BarAt(0)->Elements[Cursor.Elak]), 97);
    // Count time: the next note.
    Params().SetChordStepChoice(0);
    // With choice 0 the step goes to the next note. Tags 370 and 371 move forward and back between
    // notes, from 1 to 33 and back to 1.
    StepKey(360, context);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(GetElementPosition(BarAt(1)->Elements[Cursor.Elak]), 1);
    StepKey(370, context);
    EXPECT_EQ(GetElementPosition(BarAt(1)->Elements[Cursor.Elak]), 33);
    StepKey(371, context);
    EXPECT_EQ(GetElementPosition(BarAt(1)->Elements[Cursor.Elak]), 1);
    // By bars, and back by bars to the first rest or note of the bar before.
    Params().SetChordStepChoice(6);
    // With choice 6 the step goes by whole bars. Going back lands on the first note of the bar
    // before.
    StepKey(360, context);
    EXPECT_EQ(Cursor.Taak, 2);
    StepKey(361, context);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(GetElementPosition(BarAt(1)->Elements[Cursor.Elak]), 1);
    (void)chord;
    while (UndoList().Count() > 0)
        Undo();
    // The starting choice is restored before the final digest check.
    Params().SetChordStepChoice(2);
    EXPECT_EQ(Digest(), start);
}

// Numbers follow the notes: the next note of any layer, or with the layer
// choice the next note of the number's own layer.
TEST_F(TextEntryKeysTest, NumberStepsFollowNotesOrTheirLayer)
{
    // Layer 0 has notes at 1 and 33, and layer 1 has notes at 1 and 65. The number is attached to
    // the layer 0 note at 1.
    Note(bar, 20, 1, 0);
    Note(bar, 24, 1, 1);
    Note(bar, 21, 33, 0);
    Note(bar, 25, 65, 1);
    TScoreElement* number = TextAt(bar->Elements[0], KindNumbers, true);
    SetSymbolVerticalPosition(number, 20);
    // Choice 7 steps to the next note of the number's own layer, which is 33 on layer 0. The layer
    // 1 note at 1 is passed over.
    Params().SetNumberStepChoice(7);
    StepKey(460, context);
    TScoreElement* made = bar->Elements[Cursor.Elak];
    EXPECT_EQ(GetElementKind(made), KindNumbers);
    EXPECT_EQ(GetElementPosition(made), 33);
    EXPECT_EQ(GetElementLayer(made), 0);
    // Choice 0 takes the next note of any layer: from 33 that is the layer 1 note at 65.
    Params().SetNumberStepChoice(0);
    SetSymbolVerticalPosition(made, 21);
    StepKey(460, context);
    EXPECT_EQ(GetElementPosition(bar->Elements[Cursor.Elak]), 65);
}

// The only note is at 1, so a count-time step finds nothing. The cursor stays, no undo entry is
// made and the selection keeps its one entry.
TEST_F(TextEntryKeysTest, NothingFoundMakesNothingAndRecordsNothing)
{
    TScoreElement* chord = TextAt(Note(bar, 20, 1), KindChordSymbol);
    Params().SetChordStepChoice(0);
    StepKey(360, context);
    EXPECT_EQ(Cursor.Elak, chord->Place.Index);
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 1u);
}

// From 4, space gives 0, then 4, then 0 again. From 0 it gives 1, then 0. ChordEntry is true
// exactly when the count is 0.
TEST_F(TextEntryKeysTest, SpaceTogglesThePartsPerBar)
{
    struct TCase {
        int Parts;
        std::vector<int> Seen;
    };
    for (const TCase& c : { TCase { 4, { 0, 4, 0 } }, TCase { 0, { 1, 0 } } }) {
        // Entry is reset per case so that no state from the earlier case carries over into the
        // toggle.
        Entry = TEntryState();
        Params().SetEntryLayerCount(static_cast<uint8_t>(c.Parts));
        std::vector<int> seen;
        for (size_t i = 0; i < c.Seen.size(); ++i) {
            TogglePartsPerBar();
            seen.push_back(Params().EntryLayerCount());
            EXPECT_EQ(Entry.ChordEntry, Params().EntryLayerCount() == 0);
        }
        EXPECT_EQ(seen, c.Seen);
    }
}

// Bar 0 has a chord of two notes at 1, a note at 33 with a staccato, and bar 1 has one note.
// Widening goes from the cursor element (1) to the chord (2), to the bar (4) and to the voice (5).
TEST_F(TextEntryKeysTest, SpaceWidensFromTheChordToTheBarToTheVoice)
{
    GrowVoice(2);
    Note(BarAt(0), 20, 1);
    Note(BarAt(0), 24, 1);
    Note(BarAt(0), 21, 33);
    AddElement(BarAt(0), KindStaccato, 33);
    Note(BarAt(1), 20, 1);
    std::vector<size_t> counts;
    // The cursor has not been set yet, so the first call selects nothing. Once Elak is 0, the call
    // takes element 0.
    WidenSelection(); // an empty selection takes the cursor element
    counts.push_back(ActiveBuffer().Entries.size());
    Cursor.Elak = 0;
    WidenSelection();
    counts.push_back(ActiveBuffer().Entries.size());
    for (int i = 0; i < 3; ++i) {
        WidenSelection();
        counts.push_back(ActiveBuffer().Entries.size());
    }
    EXPECT_EQ(counts, (std::vector<size_t> { 0, 1, 2, 4, 5 }));
    // A note with a symbol at its place, but no other note there: the bar.
    FreeListWithItems(&ActiveBuffer());
    // The note at 33 has no other note at its place, so widening skips the chord stage and takes
    // the whole bar, 4 elements.
    Select(BarAt(0), 2);
    WidenSelection();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 4u);
    // Symbols of one kind widen to that kind in the bar, then in the voice.
    FreeListWithItems(&ActiveBuffer());
    AddElement(BarAt(0), KindStaccato, 1);
    AddElement(BarAt(1), KindStaccato, 1);
    // The staccatos at 33 and at 1 are selected. The one added at 65 makes three in bar 0, and bar
    // 1's staccato makes four in the voice.
    Select(BarAt(0), 3);
    Select(BarAt(0), 4);
    AddElement(BarAt(0), KindStaccato, 65);
    WidenSelection();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 3u);
    WidenSelection();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 4u);
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        EXPECT_EQ(GetElementKind(s.Element), KindStaccato);
}

} // namespace
} // namespace mvd::test
