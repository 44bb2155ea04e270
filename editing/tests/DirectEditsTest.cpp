// The direct editing commands over small works built here: what each changes,
// the one undo entry it records (or none), and the inputs it must refuse.
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "DirectEdits.h"
#include "ElementIds.h"
#include "EntryContext.h"
#include "Layout.h"
#include "PitchArithmetic.h"
#include "Selection.h"

#include <random>

namespace mvd::test {
namespace {

class DirectEditsTest : public EntryTest {
protected:
    // A note with an id of its own, as in every opened work.
    TScoreElement* IdNote(TBar* b, int step, double position, int value = 4, int layer = 0)
    {
        // AddElement takes its step argument offset by 5, so callers pass the same step value that
        // GetPitchStep later reports. The tremolo test relies on this when it writes notes on 8
        // and 10 and expects steps 8, 10, 8, 10 back.
        TScoreElement* e = AddElement(b, step + 5, position, value);
        SetElementLayer(e, layer);
        // Each note draws a fresh id from the work header, so two notes never share one. The
        // duplicate-bar and memory-bar tests compare these ids between original and copy.
        SetElementId(e, NextElementId(WorkHeader()));
        return e;
    }
    // Reads the newest undo entry at Count() - 1, and gives an empty string when the list is empty
    // so a test can ask without checking the count first.
    static std::string LastCaption() { return UndoList().Count() ? UndoList()[UndoList().Count() - 1]->Caption : ""; }
    // Like LastCaption, but gives -1 for an empty undo list so it can never equal a real buffer
    // kind.
    static int LastKind() { return UndoList().Count() ? UndoList()[UndoList().Count() - 1]->Kind : -1; }
    // Selects by index every element of the bar, words and slur marks included, not only notes.
    void SelectAll(TBar* b)
    {
        for (int i = 0; i < b->Elements.Count(); ++i)
            Select(b, i);
    }
    void AddLayout()
    {
        // One layout is enough for the commands that insert bars to report the insertion, which
        // tests read back through insertedInLayouts.
        CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
    }
    // A staff step of the letter under the bar's clef.
    static int StepOfLetter(char letter)
    {
        // Scans steps 0 to 29 and takes the first whose name under PitchName(step, 0) starts with
        // the letter, ignoring case; -1 means no step in that range matched.
        for (int step = 0; step < 30; ++step) {
            const std::string name = PitchName(step, 0);
            // The cast to unsigned char keeps std::tolower defined for name bytes above 127.
            if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == letter)
                return step;
        }
        return -1;
    }
};

TEST_F(DirectEditsTest, RespellingCarriesTheAccidentalThroughTheBar)
{
    // The key is set before the notes are added, so SettleWork sees the key together with the
    // notes.
    bar->Header.Key = 8;
    const int f = StepOfLetter('f');
    ASSERT_GE(f, 0);
    // Notes stand 32 units apart at 1, 33, 65 and 97, so the sharp F comes first and the carried
    // accidental has later notes to reach.
    TScoreElement* sharp = IdNote(bar, f, 1);
    SetAccidental(sharp, 2);
    TScoreElement* inherited = IdNote(bar, f, 33);
    TScoreElement* g = IdNote(bar, f + 1, 65);
    TScoreElement* afterStop = IdNote(bar, f + 1, 97);
    // After SettleWork the bar and element pointers are fetched again instead of trusting the ones
    // taken before it.
    SettleWork();
    bar = voice->Bars[0];
    Select(bar, 0);
    // The digest before the command is the state that undoing everything must restore.
    const uint64_t start = Digest();
    // RespellSelection reports 0 when it respelled and -1 when it refused, as the next test
    // checks.
    EXPECT_EQ(RespellSelection(), 0);
    // Elements are read afresh after the command, since the earlier pointers are not relied on
    // across an edit.
    sharp = bar->Elements[0];
    inherited = bar->Elements[1];
    g = bar->Elements[2];
    afterStop = bar->Elements[3];
    EXPECT_EQ(GetPitchStep(sharp), f + 1);
    EXPECT_EQ(GetAccidental(sharp), 4) << "F sharp becomes G flat";
    EXPECT_EQ(GetPitchStep(inherited), f + 1) << "the later F inherited the sharp";
    EXPECT_EQ(GetAccidental(g), 3) << "the later G is natural again, written out";
    EXPECT_EQ(GetAccidental(afterStop), 0) << "the carry ends at the G";
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(LastCaption(), "Enharmonische Verwechslung");
    // Only one note is selected, yet the later notes change too, so the one entry has to cover
    // whole bars.
    EXPECT_EQ(LastKind(), BufferBars) << "the carry changes notes beyond the selection";
    // Undoes and redoes every entry and checks the digest against start on the way.
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

TEST_F(DirectEditsTest, RespellingLeavesUnpitchedBarsAndEmptySelectionsAlone)
{
    // All three clefs must be refused with the work untouched.
    for (int clef : { 10, 11, 12 }) {
        SCOPED_TRACE(clef);
        // The selection and the bar's elements are cleared at the top of each iteration so no case
        // sees another's notes or selection.
        FreeListWithItems(&ActiveBuffer());
        ClearElements(bar);
        bar->Header.Clef = static_cast<uint8_t>(clef);
        TScoreElement* e = IdNote(bar, 8, 1);
        SetAccidental(e, 2);
        Select(bar, 0);
        const uint64_t before = Digest();
        EXPECT_EQ(RespellSelection(), -1);
        EXPECT_EQ(Digest(), before);
    }
    // With nothing selected the command refuses as well, and none of the four refusals recorded an
    // entry.
    FreeListWithItems(&ActiveBuffer());
    EXPECT_EQ(RespellSelection(), -1);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DirectEditsTest, ClosingAndRefillingABar)
{
    struct Case {
        const char* name;
        int barIndex;
        uint8_t startBarline;
        uint8_t sectionFlags;
        bool previousClosed;
        bool numbered;
    };
    // Exactly one case, "second bar", has numbered set; every other case expects the closed bar to
    // lose its positive number.
    const Case cases[] = {
        { "first bar", 0, 0, 0, false, false },
        { "second bar", 1, 0, 0, false, true },
        { "own start barline", 1, 1, 0, false, false },
        { "movement start", 1, 0, 1, false, false },
        { "after a closed bar", 1, 0, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly reset model and fixture, so the undo list holds only
        // this case's two entries.
        ResetModelForTest();
        SetUp();
        GrowVoice(2);
        TBar* b = BarAt(c.barIndex);
        // Three quarter notes at 1, 33 and 65 end at 97. That is the length the closed bar must
        // take; a full bar reaches 129.
        for (int i = 0; i < 3; ++i)
            IdNote(b, 8, 1 + 32 * i);
        b->Header.StartBarline = c.startBarline;
        b->Header.SectionFlags = c.sectionFlags;
        b->Header.BarNumber = c.barIndex + 1;
        if (c.previousClosed)
            BarAt(0)->Header.Incomplete = 1;
        SettleWork();
        // The command acts on the cursor bar, so Cursor.Taak picks the case's bar.
        Cursor.Taak = c.barIndex;
        // Variant 1 edits the bar itself; variant 0, tested next, only toggles entry flags.
        Entry.EntryVariant = 1;
        // The bar is looked up again after SettleWork before its header is read.
        b = BarAt(c.barIndex);
        const uint64_t start = Digest();
        EXPECT_EQ(CloseOrRefillBar(), "Takt unvollst\xE4ndig abschlie\xDF" "en (Auftakt/Schlu\xDFtakt)");
        EXPECT_EQ(b->Header.NominalLength, 97);
        EXPECT_EQ(b->Header.Incomplete, 1);
        // A closed bar keeps a positive number only in the "second bar" case; the first bar, an
        // own start barline, a movement start or a closed bar before it all take the number away.
        EXPECT_EQ(b->Header.BarNumber > 0, c.numbered);
        EXPECT_TRUE(Entry.CloseBarIncomplete);
        // Calling again on the closed bar refills it to the nominal 129 and clears both the
        // Incomplete flag and the entry flag.
        EXPECT_EQ(CloseOrRefillBar(), "Takt wieder normal f\xFCllen");
        EXPECT_EQ(b->Header.NominalLength, 129);
        EXPECT_EQ(b->Header.Incomplete, 0);
        if (c.numbered) {
            EXPECT_GT(b->Header.BarNumber, 0);
        }
        EXPECT_FALSE(Entry.CloseBarIncomplete);
        EXPECT_EQ(UndoList().Count(), 2);
        // The refill's entry carries the shorter caption, not the status text the call returned.
        EXPECT_EQ(LastCaption(), "Takt unvollst\xE4ndig abschlie\xDF" "en");
        ExpectUndoAllRedoAll(start, [] { return Digest(); });
    }
}

TEST_F(DirectEditsTest, TheInsertVariantTogglesTheInsertedBarOnly)
{
    IdNote(bar, 8, 1);
    SettleWork();
    // Variant 0 never touches the work: it only arms and disarms the insertion flags of entry.
    Entry.EntryVariant = 0;
    const uint64_t before = Digest();
    EXPECT_EQ(CloseOrRefillBar(), "N\xE4" "chste Note in eingef\xFCgten Takt setzen");
    EXPECT_TRUE(Entry.NextNoteInNewBar);
    EXPECT_TRUE(Entry.CloseBarIncomplete);
    EXPECT_EQ(CloseOrRefillBar(), "Im Takt weiterschreiben");
    EXPECT_FALSE(Entry.NextNoteInNewBar);
    EXPECT_FALSE(Entry.CloseBarIncomplete);
    // Both toggles leave the digest as it was and record no undo entry.
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
    // A cursor bar past the end of the voice gives an empty status text instead of a toggle.
    Cursor.Taak = 5;
    EXPECT_EQ(CloseOrRefillBar(), "") << "a cursor bar past the end";
}

TEST_F(DirectEditsTest, MissingBarLengthsAreFilledIn)
{
    GrowVoice(4);
    // A bar with length 0 and a numerator of 3 is filled from its time signature; at 32 units per
    // quarter, 3 quarters end at 97.
    BarAt(1)->Header.NominalLength = 0;
    BarAt(1)->Header.Numerator = 3;
    BarAt(2)->Header.NominalLength = 0;
    // A 0/0 time signature gives no length to fill, so this bar stays at 0.
    BarAt(2)->Header.Numerator = 0;
    BarAt(2)->Header.Denominator = 0; // a bar of 0/0 from a file
    BarAt(3)->Header.NominalLength = 54;
    SettleWork();
    const uint64_t start = Digest();
    // Returns 1 when some bar was filled. The repeat call finds nothing left and returns 0, and so
    // does the call with argument 7.
    EXPECT_EQ(FillMissingBarLengths(0), 1);
    EXPECT_EQ(BarAt(1)->Header.NominalLength, 97);
    EXPECT_EQ(BarAt(2)->Header.NominalLength, 0);
    EXPECT_EQ(BarAt(3)->Header.NominalLength, 54) << "bars with a length stay";
    EXPECT_EQ(LastCaption(), "Taktbreiten nachtragen");
    EXPECT_EQ(FillMissingBarLengths(0), 0);
    EXPECT_EQ(FillMissingBarLengths(7), 0);
    // The two calls that changed nothing added no entry.
    EXPECT_EQ(UndoList().Count(), 1);
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

TEST_F(DirectEditsTest, TupletAndNoteValueOfTheInputNote)
{
    IdNote(bar, 8, 1);
    IdNote(bar, 9, 33);
    SettleWork();
    SelectAll(bar);
    // InputMode 0 is note entry, where the selected notes change along with the input template.
    Modes.InputMode = 0;
    const uint64_t start = Digest();
    // Sets tuplet 3 over base 2 on the template and on both selected notes, under one entry.
    EXPECT_TRUE(ApplyInputTuplet(3, 2));
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 3);
    EXPECT_EQ(GetTupletNumber(bar->Elements[1]), 3);
    EXPECT_EQ(GetTupletBase(bar->Elements[0]), 2);
    EXPECT_EQ(LastCaption(), "Xole");
    // Applying the same tuplet again returns false and records nothing, since every target already
    // holds it.
    EXPECT_FALSE(ApplyInputTuplet(3, 2)) << "nothing left to change";
    EXPECT_EQ(UndoList().Count(), 1);
    // Value 5 with one dot goes to the selected notes, and the last tuplet number returns to 1.
    EXPECT_TRUE(ApplyInputNoteValue(5, 1, 1, 1));
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 5);
    EXPECT_EQ(GetDots(bar->Elements[1]), 1);
    EXPECT_EQ(Entry.LastTupletNumber, 1);
    EXPECT_EQ(LastCaption(), "Notenwert");
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
    // Outside note entry only the template changes.
    Modes.InputMode = 1;
    const int entries = UndoList().Count();
    EXPECT_FALSE(ApplyInputTuplet(5, 4));
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 5);
    EXPECT_EQ(UndoList().Count(), entries);
}

TEST_F(DirectEditsTest, TheSpanOfTheNotesGivesTheValueOfTheAbbreviation)
{
    struct Case {
        int value, count, spacing, expectedValue, expectedDots;
    };
    // Value, count and spacing of the notes, then the abbreviation's value and dots. For example,
    // two eighths (5) at 1 and 17 span 32 units, one quarter (4); three span 48, a dotted quarter.
    const Case cases[] = {
        { 7, 2, 4, 6, 0 }, { 6, 2, 8, 5, 0 }, { 6, 3, 8, 5, 1 }, { 5, 2, 16, 4, 0 }, { 5, 3, 16, 4, 1 },
        { 4, 2, 32, 3, 0 }, { 4, 3, 32, 3, 1 }, { 3, 2, 64, 2, 0 }, { 2, 2, 128, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " x" + std::to_string(c.count) + " every " + std::to_string(c.spacing));
        // Reset and SetUp run for every case so each starts from an empty bar and an empty undo
        // list.
        ResetModelForTest();
        SetUp();
        for (int i = 0; i < c.count; ++i)
            IdNote(bar, 8, 1 + c.spacing * i, c.value);
        SettleWork();
        // Unlike the input-note commands, this test forms abbreviations with InputMode 1.
        Modes.InputMode = 1;
        SelectAll(bar);
        ASSERT_TRUE(MakeAbbreviation());
        ASSERT_EQ(bar->Elements.Count(), 1);
        TScoreElement* e = bar->Elements[0];
        EXPECT_EQ(GetNoteValue(e), c.expectedValue);
        EXPECT_EQ(GetDots(e), c.expectedDots);
        EXPECT_TRUE(GetAbbreviation(e));
        // The abbreviation keeps the value of the notes it repeats in its tuplet field.
        EXPECT_EQ(GetTupletNumber(e), c.value);
        EXPECT_EQ(LastCaption(), "Abbreviatur bilden");
    }
}

// The time of the notes in the bar's layer 1: what an abbreviation must keep.
double LayerTime(TBar* b)
{
    // Only rests and notes of layer index 0 count; words, slur marks and notes of other layers add
    // nothing.
    double sum = 0;
    for (TScoreElement* e : TBarElements(b))
        if (IsRestOrNoteKind(GetElementKind(e)) && GetElementLayer(e) == 0)
            sum += GetElementDuration(e);
    return sum;
}

// An abbreviation keeps the time of the notes it replaces and is written out
// as those notes: places, values, dots and pitches come back as they were.
// Notes one abbreviation cannot stand for are refused with a status text and
// leave the work as it was.
TEST_F(DirectEditsTest, AbbreviationsKeepTheTimeOfTheirNotesOrAreRefused)
{
    struct TNote {
        // Staff step, note value, dot count and tuplet number of one note.
        int Step, Value, Dots, Tuplet;
    };
    struct TCase {
        const char* Name;
        std::vector<TNote> Notes; // one after the other from place 1
        const char* Refusal; // nullptr: formed
        int Value, Dots; // of the abbreviation
    };
    // eighth and eighthE differ only in step, 8 against 10, which makes the two-pitch tremolo
    // cases.
    const TNote eighth { 8, 5, 0, 1 };
    const TNote eighthE { 10, 5, 0, 1 };
    const TNote triplet { 8, 5, 0, 3 };
    const TCase cases[] = {
        { "two eighths", { eighth, eighth }, nullptr, 4, 0 },
        { "three eighths", { eighth, eighth, eighth }, nullptr, 4, 1 },
        { "six eighths", { eighth, eighth, eighth, eighth, eighth, eighth }, nullptr, 3, 1 },
        { "eighths on two pitches by turns", { eighth, eighthE, eighth }, nullptr, 4, 1 },
        { "four sixteenths on two pitches", { { 8, 6, 0, 1 }, { 10, 6, 0, 1 }, { 8, 6, 0, 1 }, { 10, 6, 0, 1 } },
            nullptr, 4, 0 },
        { "two dotted quarters", { { 8, 4, 1, 1 }, { 8, 4, 1, 1 } }, AbbreviationDottedRefused, 0, 0 },
        { "a dotted and a double-dotted eighth", { { 8, 5, 1, 1 }, { 8, 5, 2, 1 } }, AbbreviationDottedRefused, 0,
            0 },
        { "an eighth and a dotted eighth", { eighth, { 8, 5, 1, 1 } }, AbbreviationDottedRefused, 0, 0 },
        { "three triplet eighths", { triplet, triplet, triplet }, AbbreviationTupletRefused, 0, 0 },
        { "six triplet eighths", { triplet, triplet, triplet, triplet, triplet, triplet }, AbbreviationTupletRefused,
            0, 0 },
        { "an eighth and a triplet eighth", { eighth, triplet }, AbbreviationTupletRefused, 0, 0 },
        { "five eighths", { eighth, eighth, eighth, eighth, eighth }, AbbreviationSpanRefused, 0, 0 },
        { "three pitches", { eighth, eighthE, { 12, 5, 0, 1 } }, AbbreviationPitchesRefused, 0, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetModelForTest();
        SetUp();
        // Place and step are recorded before forming, so the write-out can be compared against
        // them.
        std::vector<std::pair<double, int>> places; // place and step of each note
        double position = 1;
        for (const TNote& n : c.Notes) {
            TScoreElement* e = IdNote(bar, n.Step, position, n.Value);
            SetDots(e, n.Dots);
            SetTupletNumber(e, n.Tuplet);
            places.emplace_back(GetElementPosition(e), n.Step);
            // Each note starts where the one before ends, so the notes fill the bar without gaps.
            position += GetElementDuration(e);
        }
        SettleWork();
        Modes.InputMode = 1;
        SelectAll(bar);
        // Status texts are collected anew for each case, so a refusal must produce exactly one
        // text and nothing else.
        texts.clear();
        const double time = LayerTime(bar);
        const uint64_t before = Digest();
        // A refused case must leave the digest equal, record no entry and give its status text
        // only.
        if (c.Refusal) {
            EXPECT_FALSE(MakeAbbreviation());
            EXPECT_EQ(Digest(), before);
            EXPECT_EQ(UndoList().Count(), 0);
            EXPECT_EQ(texts, std::vector<std::string> { c.Refusal });
            continue;
        }
        ASSERT_TRUE(MakeAbbreviation());
        TScoreElement* first = bar->Elements[0];
        EXPECT_EQ(GetNoteValue(first), c.Value);
        // Dot counts are compared modulo 4 here and below.
        EXPECT_EQ(GetDots(first) % 4, c.Dots);
        EXPECT_NEAR(LayerTime(bar), time, 1e-9) << "the abbreviation keeps the time of its notes";
        // Two elements mean a two-pitch tremolo, whose second half sits halfway through the span.
        // For three eighths the span is 48 units, so the second half stands at 25.
        if (bar->Elements.Count() == 2) {
            EXPECT_NEAR(GetElementPosition(bar->Elements[1]), 1 + time / 2, 0.01) << "the tremolo's second half";
        }
        // Only the new abbreviation is selected for the write-out.
        FreeListWithItems(&ActiveBuffer());
        Select(bar, 0);
        ASSERT_EQ(WriteOutAbbreviations(), 1);
        std::vector<std::pair<double, int>> written;
        for (TScoreElement* e : TBarElements(bar)) {
            written.emplace_back(GetElementPosition(e), GetPitchStep(e));
            EXPECT_EQ(GetNoteValue(e), c.Notes.front().Value);
            EXPECT_EQ(GetDots(e) % 4, 0);
            EXPECT_FALSE(GetAbbreviation(e));
        }
        // Written-out places and steps must equal the original ones pair by pair.
        EXPECT_EQ(written, places);
        EXPECT_NEAR(LayerTime(bar), time, 1e-9);
        // Forming and writing out are both undone back to the digest taken before forming.
        ExpectUndoAllRedoAll(before, [] { return Digest(); });
    }
}

// Abbreviations from elsewhere (a work file, the note parameters) are
// written out by the time they hold: a dotted one gives three notes.
TEST_F(DirectEditsTest, ADottedAbbreviationIsWrittenOutAsTheNotesThatFillIt)
{
    struct TCase {
        int Value, Dots, Repeated;
        std::vector<double> Places; // empty: nothing written out
    };
    // For example, a dotted quarter spans 48 units, which gives three eighths at 1, 17 and 33. A
    // double-dotted quarter spans 56, which gives seven sixteenths 8 units apart.
    const TCase cases[] = {
        { 4, 1, 5, { 1, 17, 33 } },
        { 3, 1, 5, { 1, 17, 33, 49, 65, 81 } },
        { 5, 1, 6, { 1, 9, 17 } },
        { 4, 2, 6, { 1, 9, 17, 25, 33, 41, 49 } },
        { 4, 2, 5, {} }, // 56 units are no whole number of eighths
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Value) + " with " + std::to_string(c.Dots) + " dots of "
            + std::to_string(c.Repeated));
        // The bar, selection and undo list are emptied by hand, without resetting the model, so
        // each case writes out its own note only.
        FreeListWithItems(&ActiveBuffer());
        ClearElements(bar);
        UndoList().Clear();
        TScoreElement* e = IdNote(bar, 8, 1, c.Value);
        SetDots(e, c.Dots);
        SetAbbreviation(e, true);
        // The tuplet field holds the repeated value, as MakeAbbreviation leaves it.
        SetTupletNumber(e, c.Repeated);
        Select(bar, 0);
        // The write-out returns 1 when it wrote notes and 0 when the held time cannot be filled
        // with whole notes of the repeated value.
        ASSERT_EQ(WriteOutAbbreviations(), c.Places.empty() ? 0 : 1);
        if (c.Places.empty())
            continue;
        std::vector<double> places;
        for (TScoreElement* n : TBarElements(bar)) {
            places.push_back(GetElementPosition(n));
            EXPECT_EQ(GetNoteValue(n), c.Repeated);
            EXPECT_EQ(GetDots(n) % 4, 0);
        }
        EXPECT_EQ(places, c.Places);
    }
}

TEST_F(DirectEditsTest, OnePitchAbbreviationIsWrittenOutAgain)
{
    IdNote(bar, 8, 1, 5);
    IdNote(bar, 8, 17, 5);
    SettleWork();
    SelectAll(bar);
    const uint64_t start = Digest();
    // Two eighths at 1 and 17 become one quarter with beam state 0.
    ASSERT_TRUE(MakeAbbreviation());
    ASSERT_EQ(bar->Elements.Count(), 1);
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 4);
    EXPECT_EQ(GetBeamState(bar->Elements[0]), 0);
    FreeListWithItems(&ActiveBuffer());
    Select(bar, 0);
    // Writing out gives two eighths again, beamed as the pair 2 and 4.
    EXPECT_EQ(WriteOutAbbreviations(), 1);
    ASSERT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(Placement(bar), (std::vector<std::pair<double, int>> { { 1, 0 }, { 17, 0 } }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetNoteValue(bar->Elements[i]), 5);
        EXPECT_EQ(GetTupletNumber(bar->Elements[i]), 1) << "the written-out notes are no tuplets";
        EXPECT_FALSE(GetAbbreviation(bar->Elements[i]));
    }
    EXPECT_EQ(BeamStates(bar), (std::vector<int> { 2, 4 }));
    // Forming and writing out each recorded one entry.
    EXPECT_EQ(UndoList().Count(), 2);
    EXPECT_EQ(LastCaption(), "Abbreviatur ausschreiben");
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

TEST_F(DirectEditsTest, TremoloOfTwoPitchesIsFormedAndWrittenOut)
{
    for (int i = 0; i < 4; ++i)
        IdNote(bar, i % 2 ? 10 : 8, 1 + 8 * i, 6);
    SettleWork();
    SelectAll(bar);
    const uint64_t start = Digest();
    // The tremolo keeps two quarter elements joined by beam states 2 and 4.
    ASSERT_TRUE(MakeAbbreviation());
    ASSERT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(BeamStates(bar), (std::vector<int> { 2, 4 }));
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 4);
    EXPECT_EQ(GetNoteValue(bar->Elements[1]), 4);
    FreeListWithItems(&ActiveBuffer());
    Select(bar, 0);
    EXPECT_EQ(WriteOutAbbreviations(), 1);
    ASSERT_EQ(bar->Elements.Count(), 4);
    std::vector<int> steps;
    for (TScoreElement* e : TBarElements(bar)) {
        steps.push_back(GetPitchStep(e));
        EXPECT_EQ(GetNoteValue(e), 6);
    }
    EXPECT_EQ(steps, (std::vector<int> { 8, 10, 8, 10 }));
    EXPECT_EQ(Placement(bar), (std::vector<std::pair<double, int>> { { 1, 0 }, { 9, 0 }, { 17, 0 }, { 25, 0 } }));
    // Four sixteenths written out are beamed 2, 3, 3, 4; the pair case gives 2, 4.
    EXPECT_EQ(BeamStates(bar), (std::vector<int> { 2, 3, 3, 4 }));
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

// A beam joins only eighths and shorter: notes of a longer value come back
// from an abbreviation as they went in, plain, whatever the tremolo form.
TEST_F(DirectEditsTest, WrittenOutNotesLongerThanAnEighthCarryNoBeam)
{
    struct Case {
        const char* name;
        std::vector<int> steps; // one note per entry, evenly in the bar
        int value;
        std::vector<int> beams; // of the written-out notes
    };
    const Case cases[] = {
        { "two quarters on one pitch", { 8, 8 }, 4, { 0, 0 } },
        { "two halves on one pitch", { 8, 8 }, 3, { 0, 0 } },
        { "two quarters on two pitches", { 8, 10 }, 4, { 0, 0 } },
        { "four quarters on two pitches", { 8, 10, 8, 10 }, 4, { 0, 0, 0, 0 } },
        { "two eighths on two pitches", { 8, 10 }, 5, { 2, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeListWithItems(&ActiveBuffer());
        ClearElements(bar);
        // Notes are spaced by the duration of their own value, so they follow each other without
        // gaps; this loop does not call SettleWork.
        const double step = NoteValueDuration(c.value);
        std::vector<std::pair<double, int>> placement;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            IdNote(bar, c.steps[i], 1 + step * static_cast<double>(i), c.value);
            placement.emplace_back(1 + step * static_cast<double>(i), 0);
        }
        SelectAll(bar);
        ASSERT_TRUE(MakeAbbreviation());
        FreeListWithItems(&ActiveBuffer());
        Select(bar, 0);
        ASSERT_EQ(WriteOutAbbreviations(), 1);
        ASSERT_EQ(bar->Elements.Count(), static_cast<int>(c.steps.size()));
        std::vector<int> steps;
        for (TScoreElement* e : TBarElements(bar)) {
            steps.push_back(GetPitchStep(e));
            EXPECT_EQ(GetNoteValue(e), c.value);
            EXPECT_FALSE(GetAbbreviation(e));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(Placement(bar), placement);
        // Only the eighth case gets beam states. Quarters and halves come back with beam state 0
        // whether they had one pitch or two.
        EXPECT_EQ(BeamStates(bar), c.beams);
    }
}

TEST_F(DirectEditsTest, InconsistentAbbreviationsAreSkipped)
{
    struct Case {
        const char* name;
        int tuplet, value, beam;
    };
    // Each case is one abbreviated note whose fields cannot be written out: a repeated value
    // longer than the written one, a tuplet field of 0, a repeated value too short for one unit,
    // or a tremolo half with no partner.
    const Case cases[] = {
        { "repeated value above the written one", 3, 4, 0 },
        { "tuplet field 0", 0, 4, 0 },
        { "steps under one unit", 15, -1, 0 },
        { "tremolo without partner", 6, 4, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeListWithItems(&ActiveBuffer());
        ClearElements(bar);
        TScoreElement* e = IdNote(bar, 8, 1, c.value);
        SetAbbreviation(e, true);
        SetTupletNumber(e, c.tuplet);
        SetBeamState(e, c.beam);
        Select(bar, 0);
        const uint64_t before = Digest();
        // Every such note is skipped, leaving a return of 0, an unchanged digest and no entry.
        EXPECT_EQ(WriteOutAbbreviations(), 0);
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(UndoList().Count(), 0);
    }
}

TEST_F(DirectEditsTest, AbbreviationRefusesSelectionsOverVoices)
{
    TVoice* second = AddVoice(1);
    IdNote(bar, 8, 1, 5);
    IdNote(second->Bars[0], 8, 17, 5);
    SettleWork();
    // One element from voice 0 and one from voice 1 are selected, so the selection spans voices
    // and no abbreviation is formed.
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    AddToSelection(&ActiveBuffer(), 1, 0, 0, 0);
    EXPECT_FALSE(MakeAbbreviation());
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DirectEditsTest, MovingTheInputNoteTakesItsChord)
{
    IdNote(bar, 8, 33);
    IdNote(bar, 10, 33);
    // The layer-1 note stands at the same place as the chord but must stay when the chord moves.
    IdNote(bar, 4, 33, 4, 1); // another layer stays
    SettleWork();
    // Each move shifts by 16 units, so 33 becomes 49.
    Params().SetShiftStep(16);
    Cursor.Elak = 0;
    const uint64_t start = Digest();
    ASSERT_TRUE(MoveInputNote(1));
    // Placement gives position and layer pairs; they are sorted because the command may reorder
    // elements.
    std::vector<std::pair<double, int>> placed = Placement(bar);
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::pair<double, int>> { { 33, 1 }, { 49, 0 }, { 49, 0 } }));
    EXPECT_EQ(LastCaption(), "Eingabenote nach hinten verschieben");
    // The cursor must follow the moved note to its new place.
    EXPECT_EQ(GetElementPosition(ElementAt(bar, Cursor.Elak)), 49);
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

TEST_F(DirectEditsTest, MovesOutOfTheBarAreRefused)
{
    // A move back from 9 would end before place 1, and a move forward from 2040 would leave the
    // bar.
    IdNote(bar, 8, 9);
    IdNote(bar, 8, 2040);
    SettleWork();
    Params().SetShiftStep(16);
    const uint64_t before = Digest();
    Cursor.Elak = 0;
    EXPECT_FALSE(MoveInputNote(-1));
    Cursor.Elak = 1;
    EXPECT_FALSE(MoveInputNote(1));
    // With no cursor element the move is refused without a status text, so texts holds only two
    // entries.
    Cursor.Elak = -1;
    EXPECT_FALSE(MoveInputNote(1));
    EXPECT_EQ(texts, (std::vector<std::string> { InputNoteMoveRefused, InputNoteMoveRefused }));
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DirectEditsTest, DuplicatingTheLastBar)
{
    GrowVoice(12);
    TBar* last = BarAt(11);
    IdNote(last, 8, 1);
    IdNote(last, 9, 33);
    last->Header.SectionFlags = 1;
    // The directive points at the second note by its id, so the copy must point at the copy's own
    // second note.
    last->Directives.push_back({ nullptr, last->Elements[1]->Id, 2, {} });
    AddLayout();
    SettleWork();
    const uint64_t start = Digest();
    Cursor.Taak = 11;
    ASSERT_TRUE(DuplicateLastBar());
    // The copy is appended as the voice's thirteenth bar.
    ASSERT_EQ(voice->Bars.Count(), 13);
    TBar* copy = BarAt(12);
    last = BarAt(11);
    // Bit 1 of the section flags is set on the original but not carried into the copy.
    EXPECT_EQ(copy->Header.SectionFlags & 1, 0);
    EXPECT_NE(copy->Elements[0]->Id, last->Elements[0]->Id);
    EXPECT_NE(copy->Elements[1]->Id, last->Elements[1]->Id);
    ASSERT_EQ(copy->Directives.size(), 1u);
    EXPECT_EQ(copy->Directives[0].ElementId, copy->Elements[1]->Id) << "the directive follows its note";
    EXPECT_EQ(Cursor.Taak, 12);
    EXPECT_EQ(insertedInLayouts, (std::vector<std::vector<int>> { { 0, 0, 12 } }));
    EXPECT_EQ(LastCaption(), "Takt 1/\xA7" "12 duplizieren");
    // The layout changes as well, so the entry must cover the whole work and not just bars.
    EXPECT_EQ(LastKind(), BufferWholeWork) << "the layout gains an entry";
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

TEST_F(DirectEditsTest, SplittingABar)
{
    GrowVoice(2);
    // Four quarters at 1, 33, 65 and 97 on steps 8 to 11.
    for (int i = 0; i < 4; ++i)
        IdNote(bar, 8 + i, 1 + 32 * i);
    bar->Header.EndBarline = 3;
    AddLayout();
    SettleWork();
    const uint64_t start = Digest();
    // The split falls after the cursor element, so the second bar starts with the third note, step
    // 10.
    Cursor.Elak = 1;
    ASSERT_EQ(SplitBar(), TSplitBarResult::Split);
    ASSERT_EQ(voice->Bars.Count(), 3);
    EXPECT_EQ(Placement(BarAt(0)), (std::vector<std::pair<double, int>> { { 1, 0 }, { 33, 0 } }));
    EXPECT_EQ(Placement(BarAt(1)), (std::vector<std::pair<double, int>> { { 1, 0 }, { 33, 0 } }));
    EXPECT_EQ(GetPitchStep(BarAt(1)->Elements[0]), 10);
    // The end barline moves off the first half.
    EXPECT_EQ(BarAt(0)->Header.EndBarline, 0);
    EXPECT_EQ(BarAt(1)->BarIndex, 1);
    EXPECT_EQ(BarAt(2)->BarIndex, 2);
    // The layout records one inserted bar at index 1.
    EXPECT_EQ(insertedInLayouts, (std::vector<std::vector<int>> { { 0, 0, 1 } }));
    EXPECT_EQ(LastCaption(), "Takt 1/\xA7" "1 trennen");
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
    // The voice pointer is fetched again, since undo and redo may rebuild the work.
    voice = CurrentWork().VoiceList[0];
    // Nothing after the cursor element, or no cursor element: nothing.
    const int entries = UndoList().Count();
    Cursor.Taak = 0;
    // With the cursor on the last element nothing follows it, so there is nothing to split.
    Cursor.Elak = BarAt(0)->Elements.Count() - 1;
    EXPECT_EQ(SplitBar(), TSplitBarResult::NothingToSplit);
    Cursor.Elak = -1;
    EXPECT_EQ(SplitBar(), TSplitBarResult::NothingToSplit);
    EXPECT_EQ(UndoList().Count(), entries);
}

TEST_F(DirectEditsTest, MemoryBarIsTakenOverWithItsTexts)
{
    GrowVoice(4);
    TBar* match = BarAt(0);
    IdNote(match, 8, 1);
    TScoreElement* word = AddElement(match, KindWord, 1);
    SetElementId(word, NextElementId(WorkHeader()));
    // The matched bar carries a word and a text line, which must come along with its notes.
    match->TextLines = { "la" };
    IdNote(BarAt(1), 9, 1);
    IdNote(BarAt(1), 9, 33);
    IdNote(BarAt(2), 8, 1); // the bar being entered
    SettleWork();
    Modes.InputMode = 0;
    Cursor.Taak = 2;
    Cursor.Elak = 0;
    // With this stored byte set, the memory bar is taken over as references to the matched
    // elements.
    Params().Stored[TParameterSet::PatternMemoryAsReferenceByte] = 1;
    bool complete = false;
    // The stub always reports bar 0 of voice 0 as the match, and reports the same count according
    // to complete.
    auto search = [&](int, int, int& barFound, bool& sameCount, int& voiceFound) {
        barFound = 0;
        voiceFound = 0;
        sameCount = complete;
        return true;
    };
    const uint64_t start = Digest();
    ASSERT_TRUE(InsertMemoryBar(search));
    TBar* current = BarAt(2);
    ASSERT_EQ(current->Elements.Count(), 2);
    EXPECT_EQ(current->TextLines, std::vector<std::string> { "la" });
    // Each taken-over element is a reference to its source, keeps the source id in SourceId, and
    // gets an id of its own.
    EXPECT_TRUE(IsReference(current->Elements[0]));
    EXPECT_EQ(current->Elements[0]->SourceId, BarAt(0)->Elements[0]->Id);
    EXPECT_NE(current->Elements[0]->Id, BarAt(0)->Elements[0]->Id);
    EXPECT_EQ(Cursor.Elak, -1);
    EXPECT_EQ(LastCaption(), "Takt als Referenz \xFC" "bernehmen");
    // Complete: the bar after the match goes into a bar after the cursor.
    complete = true;
    Params().Stored[TParameterSet::PatternMemoryAsReferenceByte] = 0;
    ASSERT_TRUE(InsertMemoryBar(search));
    ASSERT_EQ(voice->Bars.Count(), 5);
    EXPECT_EQ(Cursor.Taak, 3);
    EXPECT_EQ(BarAt(3)->Elements.Count(), 2);
    EXPECT_FALSE(IsReference(BarAt(3)->Elements[0]));
    EXPECT_EQ(UndoList().Count(), 2);
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
    // Outside note entry, or without a match: nothing.
    Modes.InputMode = 1;
    EXPECT_FALSE(InsertMemoryBar(search));
    Modes.InputMode = 0;
    EXPECT_FALSE(InsertMemoryBar([](int, int, int&, bool&, int&) { return false; }));
    EXPECT_FALSE(InsertMemoryBar([](int, int, int& b, bool&, int& v) {
        b = 99;
        v = 0;
        return true;
    }));
    EXPECT_EQ(UndoList().Count(), 2) << "nothing new";
}

// Seeded random sequences of the commands over a work of a template voice,
// a follower, a layout and a slur over a barline.
class DirectEditsPropertyTest : public DirectEditsTest {
protected:
    void Build()
    {
        // Bars 0 to 2 get six notes each, including a sharp; bar 3 stays empty.
        GrowVoice(4);
        for (int b = 0; b < 3; ++b) {
            IdNote(BarAt(b), 8, 1, 5);
            IdNote(BarAt(b), 8, 17, 5);
            TScoreElement* sharp = IdNote(BarAt(b), 9, 33);
            SetAccidental(sharp, 2);
            IdNote(BarAt(b), 9, 65);
            IdNote(BarAt(b), 10, 97, 5);
            IdNote(BarAt(b), 11, 113, 5);
        }
        // The slur starts at 97 in bar 0 and ends at 1 in bar 1, so bar edits must keep it across
        // the barline.
        TScoreElement* start = AddElement(BarAt(0), KindSlurStart, 97);
        SetElementId(start, NextElementId(WorkHeader()));
        TScoreElement* end = AddElement(BarAt(1), KindSlurEnd, 1);
        SetElementId(end, NextElementId(WorkHeader()));
        // The added voice follows voice 0 as its template.
        TVoice* follower = AddVoice(3);
        follower->Header.TemplateVoice = 0;
        follower->Header.OwnIndex = 1;
        IdNote(follower->Bars[0], 6, 1);
        AddLayout();
        Params().SetShiftStep(16);
        SettleWork();
        // The undo limit is raised so no entry is dropped during 50 steps; a dropped entry would
        // upset the per-step count and the final undo back to start.
        ProgramSettings.UndoMax = 100000;
    }
    void RandomState(std::mt19937& rng)
    {
        // Besides a random cursor, up to Pick(rng, 4) elements of one random bar are selected,
        // along with a random input mode and entry variant.
        RandomCursor(rng, true);
        TStimmenListe& voices = CurrentWork().VoiceList;
        const int count = Pick(rng, 4);
        TVoice* v = voices[Pick(rng, voices.Count())];
        TBar* b = v->Bars[Pick(rng, v->Bars.Count())];
        // The loop stops at once on a bar without elements, so an empty bar gets no selection.
        for (int k = 0; k < count && b->Elements.Count() > 0; ++k)
            AddToSelection(&ActiveBuffer(), b->VoiceIndex, b->BarIndex, 0, Pick(rng, b->Elements.Count()));
        Modes.InputMode = static_cast<uint8_t>(Pick(rng, 2));
        Entry.EntryVariant = Pick(rng, 3);
    }
};

TEST_F(DirectEditsPropertyTest, EveryCommandRecordsOneEntryWhenItChangesTheWork)
{
    // Eight fixed seeds make every failing sequence repeatable from the seed shown by
    // SCOPED_TRACE.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        ResetModelForTest();
        SetUp();
        Build();
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const uint64_t start = Digest();
        for (int i = 0; i < 50; ++i) {
            RandomState(rng);
            const uint64_t before = Digest();
            const int undo = UndoList().Count();
            // Eleven commands are drawn; values past 9 fall to SplitBar.
            const int command = Pick(rng, 11);
            switch (command) {
            case 0: RespellSelection(); break;
            case 1: CloseOrRefillBar(); break;
            case 2: FillMissingBarLengths(Cursor.Stiak); break;
            case 3: ApplyInputTuplet(Pick(rng, 2) ? 3 : 1, Pick(rng, 2) ? 2 : 1); break;
            case 4: ApplyInputNoteValue(3 + Pick(rng, 4), 1, 1, Pick(rng, 2)); break;
            case 5:
                // The search answers with a random voice, bar and count, so matches may be invalid
                // or point at the cursor bar itself.
                InsertMemoryBar([&](int, int, int& b, bool& same, int& v) {
                    v = Pick(rng, CurrentWork().VoiceList.Count());
                    b = Pick(rng, 4);
                    same = Pick(rng, 2) == 0;
                    return true;
                });
                break;
            case 6: MakeAbbreviation(); break;
            case 7: WriteOutAbbreviations(); break;
            case 8: MoveInputNote(Pick(rng, 2) ? 1 : -1); break;
            case 9: DuplicateLastBar(); break;
            default: SplitBar(); break;
            }
            const int recorded = UndoList().Count() - undo;
            // No command may record more than one entry. Any change to the digest demands exactly
            // one, so an edit without an entry cannot pass.
            EXPECT_LE(recorded, 1) << "step " << i << " command " << command;
            if (Digest() != before) {
                EXPECT_EQ(recorded, 1) << "step " << i << " command " << command;
            }
        }
        // After all steps, undoing everything must restore the start digest and redoing must
        // replay every step.
        ExpectUndoAllRedoAll(start, [] { return Digest(); });
    }
}

} // namespace
} // namespace mvd::test
