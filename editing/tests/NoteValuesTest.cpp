/*
 * Exercises the note-value editing routines on a test bar: repeated entry of a note's own value,
 * beam-group closing and opening when values change, fitting a value into the room left in a
 * layer, syncing chord notes and shifting later notes, and finding the metre in force for the
 * input cursor. Each test builds elements with AddElement and then checks the fields the routine
 * under test changed.
 */
#include "EntryTestSupport.h"

namespace mvd::test {
namespace {

TEST_F(EntryTest, PressingANotesOwnValueCyclesItsDots)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    std::vector<int> dots;
    for (int i = 0; i < 5; ++i) {
        // Each call gives the note at index 0 the value it already has, so only its dots change:
        // the expected sequence 5, 6, 7, 4, 5 shows the cycle wraps after three steps.
        ApplyNoteValue(bar, 0, 4);
        dots.push_back(GetDots(n));
    }
    EXPECT_EQ(dots, (std::vector<int> { 5, 6, 7, 4, 5 }));
    // The input template gets the dots of the last step, matching the note.
    EXPECT_EQ(GetDots(&Entry.InputTemplate), 5);
}

TEST_F(EntryTest, AnEighthBecomingAQuarterClosesTheGroupBeforeIt)
{
    // Each case is run with the first note plain and again with it dotted, because the state the
    // closed group ends on depends on those dots.
    for (bool dotted : { false, true }) {
        ClearElements(bar);
        TScoreElement* before = AddElement(bar, 20, 1, 5);
        TScoreElement* changed = AddElement(bar, 20, 17, 5);
        TScoreElement* after = AddElement(bar, 20, 33, 5);
        SetBeamState(before, 3);
        SetDots(before, dotted ? 5 : 0);
        SetBeamState(changed, 3);
        SetBeamState(after, 4);
        // Index 0 is never taken as the group's end, as formatting reads it.
        AddElement(bar, KindClefChange, 1);
        // Sorting by kind changes the element order, so the changed note's index is looked up with
        // IndexOf rather than assumed.
        bar->Elements.Sort([](TScoreElement* a, TScoreElement* b) { return GetElementKind(a) > GetElementKind(b); });
        ApplyNoteValue(bar, bar->Elements.IndexOf(changed), 4);
        // Plain, the note before ends on state 4; dotted, it ends on 6. The note after keeps 4
        // either way.
        EXPECT_EQ(GetBeamState(before), dotted ? 6 : 4);
        EXPECT_EQ(GetBeamState(after), 4);
        EXPECT_EQ(GetNoteValue(changed), 4);
    }
}

TEST_F(EntryTest, FitValueIntoLayerShortensToTheRoomLeft)
{
    struct Case {
        std::vector<int> used; // values before, from position 1
        int value;
        int fitted;
        int dots;
    };
    // A 4/4 bar: nominal length 129, the place just past its 128 units.
    const Case cases[] = {
        { {}, 2, 2, 0 },          // 128 left: the whole note fits
        { { 3, 4 }, 3, 4, 0 },    // 96 used: 32 left, a quarter
        { { 3, 5 }, 3, 4, 5 },    // 80 used: 48 left, a dotted quarter
    };
    for (const Case& c : cases) {
        ClearElements(bar);
        double position = 1;
        for (int v : c.used) {
            TScoreElement* x = AddElement(bar, 20, position, v);
            // Each note starts where the one before ends: with values 3 and 4, from 1 the next
            // place is 65, then 97.
            position += GetElementDuration(x);
        }
        TScoreElement e = DefaultNote;
        SetNoteValue(&e, c.value);
        // The nominal length 129 with index 0 and -1 is used in every case, and each fit succeeds.
        EXPECT_TRUE(FitValueIntoLayer(bar, 129, 0, &e, -1));
        EXPECT_EQ(GetNoteValue(&e), c.fitted);
        EXPECT_EQ(GetDots(&e), c.dots);
    }
    TScoreElement whole = DefaultNote;
    SetElementKind(&whole, KindRest);
    SetNoteValue(&whole, 2);
    // With only 10 as the bar's length, a whole rest still succeeds and keeps value 2 unshortened.
    EXPECT_TRUE(FitValueIntoLayer(bar, 10, 0, &whole, -1));
    EXPECT_EQ(GetNoteValue(&whole), 2);
}

TEST_F(EntryTest, BeamGroupEndsAndStartsFollowTheirTables)
{
    const std::vector<std::pair<int, int>> closing = { { 1, 1 }, { 2, 1 }, { 5, 1 }, { 13, 1 }, { 3, 4 }, { 4, 4 },
                                                       { 14, 4 }, { 7, 6 }, { 8, 6 }, { 15, 14 }, { 16, 14 }, { 9, 9 } };
    const std::vector<std::pair<int, int>> opening = { { 3, 2 }, { 9, 2 }, { 10, 2 }, { 4, 1 }, { 6, 1 }, { 14, 1 },
                                                       { 7, 5 }, { 11, 5 }, { 12, 5 }, { 15, 13 }, { 16, 15 }, { 1, 1 } };
    AddElement(bar, KindClefChange, 1);
    TScoreElement* n = AddElement(bar, 20, 33, 5);
    // Each pair is a starting state and the state CloseBeamGroupBefore leaves on the note.
    for (auto [from, to] : closing) {
        SetBeamState(n, from);
        CloseBeamGroupBefore(bar, 0, 40);
        EXPECT_EQ(GetBeamState(n), to) << from;
    }
    // The same for OpenBeamGroupAfter, with 20 in place of 40.
    for (auto [from, to] : opening) {
        SetBeamState(n, from);
        OpenBeamGroupAfter(bar, 0, 20);
        EXPECT_EQ(GetBeamState(n), to) << from;
    }
    // With these arguments neither call changes state 3.
    SetBeamState(n, 3);
    CloseBeamGroupBefore(bar, 4, 40);
    OpenBeamGroupAfter(bar, 0, 40);
    EXPECT_EQ(GetBeamState(n), 3);
}

TEST_F(EntryTest, ChordNotesTakeTheValueAndLaterNotesMove)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    TScoreElement* chord = AddElement(bar, 22, 1);
    TScoreElement* other = AddElement(bar, 24, 1);
    SetElementLayer(other, 1);
    TScoreElement* later = AddElement(bar, 20, 33);
    TScoreElement* far = AddElement(bar, 20, 480);
    SetNoteValue(n, 3);
    // With a shift of 32, the chord note in the same layer and at the same place takes value 3,
    // the note in layer 1 keeps 4, and the note at 33 moves to 65.
    SyncChordNoteAttributes(bar, 0, 32);
    EXPECT_EQ(GetNoteValue(chord), 3);
    EXPECT_EQ(GetNoteValue(other), 4);
    EXPECT_EQ(GetElementPosition(later), 65);
    EXPECT_EQ(GetElementPosition(far), 480); // would reach 500
}

TEST_F(EntryTest, ResetInputCursorStateTakesTheMetreInForce)
{
    // A 3/4 change in bar 0 is in force at bar 2: three units of 32 plus 1 give 97, as 4/4 gives
    // 129.
    GrowVoice(4);
    TScoreElement* change = AddElement(voice->Bars[0], KindTimeSignatureChange, 2046);
    SetElementByte(change, 6, 3);
    SetElementByte(change, 7, 4);
    Cursor.Taak = 2;
    EXPECT_EQ(ResetInputCursorState(), 97);
    TScoreElement* broken = AddElement(voice->Bars[1], KindTimeSignatureChange, 2046);
    SetElementByte(broken, 6, 3);
    EXPECT_EQ(ResetInputCursorState(), 97); // a denominator of 0 names no length
    // A section flag on bar 2 puts 4/4 back in force at bar 3; one on bar 1 does the same.
    voice->Bars[2]->Header.SectionFlags = 1;
    Cursor.Taak = 3;
    EXPECT_EQ(ResetInputCursorState(), 129);
    voice->Bars[2]->Header.SectionFlags = 0;
    voice->Bars[1]->Header.SectionFlags = 1;
    EXPECT_EQ(ResetInputCursorState(), 129);
    // With no entry layers, the reset clears the closed layer and switches chord entry on.
    Entry.LayerClosed[3] = true;
    Params().SetEntryLayerCount(0);
    ResetInputCursorState();
    EXPECT_FALSE(Entry.LayerClosed[3]);
    EXPECT_TRUE(Entry.ChordEntry);
}

TEST_F(EntryTest, ResetElementFormattingClearsATemplate)
{
    TScoreElement e = DefaultNote;
    SetElementKind(&e, KindRest);
    SetNoteValue(&e, 5);
    SetAccidental(&e, 3);
    SetCueSize(&e, true);
    SetHorizontalOffset(&e, 12);
    SetNoteHeadType(&e, 2);
    // Accidental, cue size, offset and note head go back to zero and the beam state to 1.
    ResetElementFormatting(&e);
    EXPECT_EQ(GetBeamState(&e), 1);
    EXPECT_EQ(GetAccidental(&e), 0);
    EXPECT_FALSE(GetCueSize(&e));
    EXPECT_EQ(GetHorizontalOffset(&e, -1), 0);
    EXPECT_EQ(GetNoteHeadType(&e), 0);
}

TEST_F(EntryTest, DefaultNoteIsAPlainQuarterWithZeroOffsets)
{
    TScoreElement e = DefaultNote;
    // The default element is of kind 25, value 4, at place 1 with beam state 3.
    EXPECT_EQ(GetElementKind(&e), 25);
    EXPECT_EQ(GetNoteValue(&e), 4);
    EXPECT_EQ(GetElementPosition(&e), 1);
    EXPECT_EQ(GetBeamState(&e), 3);
    EXPECT_EQ(GetRelativeWidth(&e), 15);
    EXPECT_EQ(GetStemLength(&e), 7);
    EXPECT_EQ(GetTupletNumber(&e), 1);
    EXPECT_EQ(GetHorizontalOffset(&e, -1), 0);
    EXPECT_EQ(GetAccidentalOffset(&e), 0);
}

} // namespace
} // namespace mvd::test
