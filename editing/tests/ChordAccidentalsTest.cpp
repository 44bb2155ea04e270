/*
 * Checks the chord formatting passes on the fixture's bar: heads a second apart moved to the other
 * side of the stem, accidentals of a chord set out in columns, the side class of each notehead,
 * and accordion note order. Each test adds notes with Note, marks heads or accidentals, runs one
 * pass over the bar, then reads back the mirrored flags, accidental offsets and space before each
 * note. SetUp gives the sharp code a space-table width of 6, so every expected space is a multiple
 * of 6 per column of sharps.
 */
#include "FormatTestSupport.h"

#include "BarFormatting.h"
#include "ChordAccidentals.h"

namespace mvd {
namespace {

using namespace test;

// Accidental code set on the test notes; the space table entry in SetUp is keyed on it.
constexpr int Sharp = 2;

class ChordAccidentalsTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // A width of 6 for the sharp code: one column of sharps gives a space before of 6, two
        // give 12, three give 18, as the column cases below expect.
        Params().SetSpaceTable(0, 26 + Sharp, 6);
    }
    // Pitch steps of the mirrored heads, in the bar's element order, so a chord's result can be
    // compared with one vector.
    std::vector<int> Mirrored()
    {
        std::vector<int> steps;
        for (const auto& e : bar->Elements)
            if (IsHeadMirrored(e.get()))
                steps.push_back(GetPitchStep(e.get()));
        return steps;
    }
};

TEST_F(ChordAccidentalsTest, SecondsAreMirroredToTheOtherSideOfTheStem)
{
    struct TCase {
        std::vector<int> Steps;
        double Stem;
        std::vector<int> Expected;
    };
    // With stem -7 the upper note of a second is mirrored (15, 16 gives 16); with stem 7 the lower
    // one is (gives 15), whatever order the notes were entered in. Thirds (15, 17, 19) need no
    // mirroring, and in 15, 16, 17 only the middle head moves.
    const std::vector<TCase> cases = {
        { { 15, 17, 19 }, -7, {} },
        { { 15, 16 }, -7, { 16 } },
        { { 15, 16 }, 7, { 15 } },
        { { 16, 15 }, 7, { 15 } },
        { { 15, 16, 17 }, -7, { 16 } },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        for (int step : c.Steps)
            SetHeadMirrored(Note(step, 1, 4, c.Stem), true);
        FormatSecondsControl(bar);
        EXPECT_EQ(Mirrored(), c.Expected) << c.Steps.size() << " notes, stem " << c.Stem;
    }
    // A note mirrored with its stem down gets room in front of it.
    EXPECT_EQ(GetSpaceBefore(bar->Elements[1]), 0);
    // Stem up on a second: the lower note 15 is the mirrored one, and the pass gives it a space
    // before of 5.
    bar->Elements.Clear();
    TScoreElement* lower = Note(15, 1, 4, 7);
    Note(16, 1, 4, 7);
    FormatSecondsControl(bar);
    EXPECT_EQ(GetSpaceBefore(lower), 5);
}

TEST_F(ChordAccidentalsTest, AccidentalsOfAChordStandInColumns)
{
    struct TCase {
        std::vector<int> Steps;
        std::vector<int> Offsets;
        std::vector<int> Spaces;
    };
    // Sharps on steps closer than an octave overlap, so the lower one moves one column left
    // (offset -25 per column) and each column adds 6 to the space before; 18, 19, 20 take three
    // columns at -50, -25 and 0.
    const std::vector<TCase> cases = {
        { { 19, 20 }, { -25, 0 }, { 12, 6 } }, // overlapping sharps
        { { 26, 19 }, { 0, 0 }, { 6, 6 } },    // an octave apart
        { { 15, 22 }, { 0, 0 }, { 6, 6 } },    // apart
        { { 18, 19, 20 }, { -50, -25, 0 }, { 18, 12, 6 } },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        std::vector<TScoreElement*> notes;
        for (int step : c.Steps) {
            notes.push_back(Note(step, 1));
            SetAccidental(notes.back(), Sharp);
        }
        FormatChordAccidentals(bar);
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(GetAccidentalOffset(notes[i]), c.Offsets[i]) << c.Steps[i];
            EXPECT_EQ(GetSpaceBefore(notes[i]), c.Spaces[i]) << c.Steps[i];
        }
    }
}

// The accidentals of a chord go into columns also where a cue-sized clef
// change or grace note stands first at the chord's position.
TEST_F(ChordAccidentalsTest, WhatStandsFirstAtTheChordDoesNotStopItsColumns)
{
    constexpr int Flat = 4;
    // 0 adds nothing first; the other two values are element kinds added cue-sized at position 1,
    // ahead of the chord's notes.
    for (const int first : { 0, int(KindClefChange), 5 + 16 }) {
        bar->Elements.Clear();
        if (first != 0)
            SetCueSize(AddElement(bar, first, 1), true);
        std::vector<TScoreElement*> notes;
        for (int step : { 18, 20 }) { // a third apart: the flats overlap
            notes.push_back(Note(step, 1));
            SetAccidental(notes.back(), Flat);
        }
        FormatChordAccidentals(bar);
        // Steps 18 and 20 are a third apart, so the lower flat takes the second column at -25 in
        // all three cases.
        EXPECT_EQ(GetAccidentalOffset(notes[0]), -25) << first;
        EXPECT_EQ(GetAccidentalOffset(notes[1]), 0) << first;
    }
}

// A sharp with no other accidental in the chord keeps an offset set by hand, while the note's
// horizontal offset of 7 is set back to 0 and the space before is one column, 6.
TEST_F(ChordAccidentalsTest, ALoneAccidentalKeepsItsOffset)
{
    TScoreElement* n = Note(19, 1);
    Note(15, 1);
    SetAccidental(n, Sharp);
    SetAccidentalOffset(n, -50);
    SetHorizontalOffset(n, 7);
    FormatChordAccidentals(bar);
    EXPECT_EQ(GetAccidentalOffset(n), -50);
    EXPECT_EQ(GetHorizontalOffset(n, -1), 0);
    EXPECT_EQ(GetSpaceBefore(n), 6);
}

// ReserveAccidentalColumn marks a column taken for a step and an accidental code;
// FreeAccidentalColumn returns the first column that code can use at a step.
TEST_F(ChordAccidentalsTest, ColumnsOfUnknownAccidentalCodesTakeNoRoom)
{
    TAccidentalColumns table;
    // Code 12 is not one the table knows, so its reservation blocks neither a sharp nor code 15 at
    // step 20: both get column 0.
    ReserveAccidentalColumn(0, 20, 12, table);
    EXPECT_EQ(FreeAccidentalColumn(20, Sharp, table), 0);
    EXPECT_EQ(FreeAccidentalColumn(20, 15, table), 0);
    ReserveAccidentalColumn(0, 20, Sharp, table);
    // A sharp at 20 in column 0 clashes with a sharp one step higher, which moves on to column 1.
    EXPECT_EQ(FreeAccidentalColumn(21, Sharp, table), 1);
    // Steps at the ends of the table.
    ReserveAccidentalColumn(4, 90, 4, table);
    ReserveAccidentalColumn(4, -30, Sharp, table);
    EXPECT_EQ(FreeAccidentalColumn(-29, Sharp, table), 0);

    bar->Elements.Clear();
    // The middle note carries the unknown code 13; the sharps at 19 and 21 still clash, so the
    // lower one is shifted to -25.
    for (int step : { 19, 20, 21 })
        SetAccidental(Note(step, 1), step == 20 ? 13 : Sharp);
    FormatChordAccidentals(bar);
    EXPECT_EQ(GetAccidentalOffset(bar->Elements[0]), -25);
}

// Classes expected: 1 for a note on odd step 15, 2 for even step 16, 3 once the note has an
// accidental, 4 for head type 2.
TEST_F(ChordAccidentalsTest, NoteheadSideClasses)
{
    TScoreElement* odd = Note(15, 1);
    TScoreElement* even = Note(16, 1);
    TScoreElement* sharp = Note(17, 1);
    SetAccidental(sharp, Sharp);
    TScoreElement* head = Note(18, 1);
    SetNoteHeadType(head, 2);
    EXPECT_EQ(NoteheadSideClass(odd), 1);
    EXPECT_EQ(NoteheadSideClass(even), 2);
    EXPECT_EQ(NoteheadSideClass(sharp), 3);
    EXPECT_EQ(NoteheadSideClass(head), 4);
}

TEST_F(ChordAccidentalsTest, AccordionOrderOnlyResetsAChordWithoutSeconds)
{
    std::vector<TScoreElement*> notes;
    for (int step : { 15, 17, 19 }) {
        notes.push_back(Note(step, 1));
        SetHeadMirrored(notes.back(), true);
        SetHorizontalOffset(notes.back(), 9);
        SetAccidentalOffset(notes.back(), -50);
    }
    // Without ordering every chord, a chord of thirds only has its mirrored flags and horizontal
    // offsets cleared; accidental offsets of -50 stay.
    FormatAccordionNoteOrder(bar, false);
    for (TScoreElement* n : notes) {
        EXPECT_FALSE(IsHeadMirrored(n));
        EXPECT_EQ(GetHorizontalOffset(n, -1), 0);
        EXPECT_EQ(GetAccidentalOffset(n), -50);
    }
    // Ordering every chord: heads of one class stay together; with up stems
    // the class first present goes to the other side.
    FormatAccordionNoteOrder(bar, true);
    EXPECT_EQ(Mirrored(), std::vector<int>());
    // Step 18 is the first even-class head, so the odd class (15, 17, 19) moves to the other side
    // as a block.
    Note(18, 1);
    FormatAccordionNoteOrder(bar, true);
    EXPECT_EQ(Mirrored(), std::vector<int>({ 15, 17, 19 }));

    bar->Elements.Clear();
    // A plain second without ordering every chord: the lower head 15 is mirrored.
    Note(15, 1);
    Note(16, 1);
    FormatAccordionNoteOrder(bar, false);
    EXPECT_EQ(Mirrored(), std::vector<int>({ 15 }));
}

} // namespace
} // namespace mvd
