/*
 * Tests single input commands sent as key codes through the EntryTest fixture. The commands cover
 * accidentals, horizontal and vertical shifts, voltas, removal, note values, slur side flips, beam
 * toggling and outline marks. Each test checks the element or bar-header values that result and
 * how many undo entries were recorded. Digest compares the whole work, proving that undo restores
 * it and that refused commands leave it untouched. Commands at a non-system layout line or before
 * the first element must change nothing.
 */
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "DefaultParameterSet.h"
#include "ElementShifts.h"
#include "Layout.h"
#include "PlaybackOrder.h"

namespace mvd::test {
namespace {

TEST_F(EntryTest, FlatCyclesFlatDoubleFlatNoneWithOneUndoEntryEach)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    Cursor.Elak = 0;
    std::vector<int> seen;
    // Three presses of 68 step the accidental 4, 5, 0, each with its own undo entry. Afterwards
    // 69, 70, 70 end at accidental 1.
    for (int i = 0; i < 3; ++i) {
        Key(68);
        seen.push_back(GetAccidental(n));
    }
    EXPECT_EQ(seen, (std::vector<int> { 4, 5, 0 }));
    EXPECT_EQ(UndoList().Count(), 3);
    EXPECT_EQ(UndoList()[0]->Caption, "b-Vorzeichen");
    Key(69);
    Key(70);
    Key(70);
    EXPECT_EQ(GetAccidental(n), 1);
}

TEST_F(EntryTest, RightShiftsStopAt250AndLeftShiftsDoNot)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    // Stored byte 1432 is set to 5, and code 102 then moves the offset left by 5 (250 to 245).
    Params().Stored[1432] = 5;
    Cursor.Elak = 0;
    Select(bar, 0);
    SetHorizontalOffset(n, 250);
    // At offset 250 code 103 changes nothing and records nothing. Code 141 later moves right by 1
    // (245 to 246), so only two entries exist.
    Key(103);
    EXPECT_EQ(GetHorizontalOffset(n, -1), 250);
    EXPECT_EQ(UndoList().Count(), 0);
    Key(102);
    EXPECT_EQ(GetHorizontalOffset(n, -1), 245);
    Key(141);
    EXPECT_EQ(GetHorizontalOffset(n, -1), 246);
    EXPECT_EQ(UndoList().Count(), 2);
}

TEST_F(EntryTest, FirstEndingVoltasAndTheirRemoval)
{
    GrowVoice(4);
    AddElement(voice->Bars[0], 20, 1);
    Cursor.Elak = 0;
    auto selectBars = [&](int from, int to) {
        FreeListWithItems(&ActiveBuffer());
        for (int b = from; b <= to; ++b) {
            if (voice->Bars[b]->Elements.Count() == 0)
                AddElement(voice->Bars[b], 20, 1);
            Select(voice->Bars[b], 0);
        }
    };
    // One press of 150 over bars 0 to 2 stores volta bytes 11, 2 and 6 and gives the last bar end
    // barline 3. Bar 3 alone later gets 15.
    selectBars(0, 2);
    Key(150);
    EXPECT_EQ(voice->Bars[0]->Header.Volta, 11u);
    EXPECT_EQ(voice->Bars[1]->Header.Volta, 2u);
    EXPECT_EQ(voice->Bars[2]->Header.Volta, 6u);
    EXPECT_EQ(voice->Bars[2]->Header.EndBarline, 3);
    EXPECT_EQ(voice->Bars[0]->Header.TextFont, 0); // no font table: no font
    selectBars(3, 3);
    // A short font table gives its first entry's id.
    CurrentWork().Header.FontTable.resize(2);
    CurrentWork().Header.FontTable[0].Id = 7;
    Key(150);
    EXPECT_EQ(voice->Bars[3]->Header.Volta, 15u);
    EXPECT_EQ(voice->Bars[3]->Header.TextFont, 7);

    // With the last bar's end barline at 1, pressing 150 over the same bars clears all three volta
    // bytes.
    voice->Bars[2]->Header.EndBarline = 1;
    selectBars(0, 2);
    Key(150);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(voice->Bars[b]->Header.Volta, 0u);
    FreeListWithItems(&ActiveBuffer());
    const uint64_t before = Digest();
    // With an empty selection, 151 leaves the digest unchanged, and the newest undo entry carries
    // the caption "Formatierung Haus 2".
    Key(151);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Formatierung Haus 2");
}

// Endings entered under the built-in parameter set stand at its volta
// height, so they are drawn, and the first one is passed over after the
// repeat.
TEST_F(EntryTest, EndingsEnteredWithTheBuiltInSetAreDrawnAndPlayedOnce)
{
    CurrentWork().ParameterSet = DefaultParameterSet();
    GrowVoice(3);
    for (int b = 0; b < 3; ++b)
        AddElement(voice->Bars[b], 20, 1);
    Cursor.Elak = 0;
    // A first ending at bar 1 (150) and a second at bar 2 (151).
    for (const auto& [b, code] : { std::pair { 1, 150 }, { 2, 151 } }) {
        FreeListWithItems(&ActiveBuffer());
        Select(voice->Bars[b], 0);
        Key(code);
    }
    EXPECT_EQ(voice->Bars[1]->Header.EndBarline, 3);
    for (int b = 1; b < 3; ++b) {
        EXPECT_NE(voice->Bars[b]->Header.Volta, 0u) << b;
        EXPECT_EQ(voice->Bars[b]->Header.VoltaHeight, DefaultParameterSet().VoltaHeight()) << b;
    }
    EXPECT_GT(DefaultParameterSet().VoltaHeight(), 0);
    std::vector<int> order;
    // The order 0, 1, 0, 2 shows bar 1 played before the repeat and passed over after it.
    BuildPlaybackBarOrder(voice, 0, 9999, false, true, order);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 0, 2 }));
}

TEST_F(EntryTest, RemovalDeletesOnlyTheBarsItEmptied)
{
    GrowVoice(4);
    AddElement(voice->Bars[0], 20, 1);
    AddElement(voice->Bars[1], 20, 1);
    AddElement(voice->Bars[2], 20, 1);
    AddElement(voice->Bars[2], 22, 1);
    // Bar 3 waits empty for notes; the selection reaches across it.
    TBar* waiting = voice->Bars[3];
    TBar* untouched = voice->Bars[0];
    Select(voice->Bars[1], 0);
    Select(voice->Bars[2], 0);
    Select(voice->Bars[2], 1);
    // Removing every selected element empties bars 1 and 2, which are deleted. Bar 0 is kept as
    // the same object, and the empty bar 3 survives and moves to index 1. All of this is recorded
    // as one undo entry.
    Cursor.Taak = 2;
    Cursor.Elak = 0;
    const uint64_t before = Digest();
    const auto result = Key(130);
    EXPECT_TRUE(result.Changed);
    ASSERT_EQ(voice->Bars.Count(), 2);
    EXPECT_EQ(voice->Bars[0], untouched);
    EXPECT_EQ(voice->Bars[1], waiting);
    EXPECT_EQ(UndoList().Count(), 1);
    Undo();
    EXPECT_EQ(Digest(), before);
}

TEST_F(EntryTest, NothingActsOnALayoutLineThatIsNoSystemLine)
{
    AddElement(bar, 20, 1);
    auto layout = std::make_unique<TLayout>();
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemPageBreak;
    item->Payload = TPageBreakItem();
    layout->Items.Add(std::move(item));
    CurrentWork().LayoutList.Add(std::move(layout));
    Cursor.CurrentLayout = 0;
    Cursor.aktzeile = 0;
    Cursor.Elak = 0;
    // The pending redo entry must still be there afterwards, next to an empty undo list.
    RedoList().Add(std::make_unique<TBufferEntry>());
    const uint64_t before = Digest();
    for (int code : { 14, 50, 68, 130, 150, 243 })
        Key(code);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(RedoList().Count(), 1);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(EntryTest, BeforeTheFirstElementOnlyNotesAndRestsAct)
{
    // Elak -1 puts the cursor before the first element. The codes tried here change nothing, while
    // 14 adds one element.
    Cursor.Elak = -1;
    const uint64_t before = Digest();
    for (int code : { 51, 68, 101, 135, 243 })
        Key(code);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
    Key(14);
    EXPECT_EQ(bar->Elements.Count(), 1);
}

TEST_F(EntryTest, NoteValuesRecordEverythingTheyMove)
{
    AddElement(bar, 20, 1);
    AddElement(bar, 21, 33);
    Cursor.Elak = 0;
    Select(bar, 0);
    const uint64_t before = Digest();
    // Code 52 sets the first note's value to 3 and moves the next element from 33 to 65. Both
    // edits fall into one undo entry that Undo fully reverses.
    Key(52);
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 3);
    EXPECT_EQ(GetElementPosition(bar->Elements[1]), 65);
    EXPECT_EQ(UndoList().Count(), 1);
    Undo();
    EXPECT_EQ(Digest(), before);
}

TEST_F(EntryTest, VerticalShiftsOfRestsAndStems)
{
    // A rest moves by two steps and stays strictly above -20.
    TScoreElement* rest = AddElement(bar, KindRest, 1);
    SetStemLength(rest, -18);
    // Moving from -18 by two would reach -20, which is not above -20, so the rest stays; code 143
    // also leaves it at -18.
    ShiftElementByKey(106, rest, 0);
    EXPECT_EQ(GetStemLength(rest), -18);
    ShiftElementByKey(143, rest, 0);
    EXPECT_EQ(GetStemLength(rest), -18);
    ShiftElementByKey(105, rest, 0);
    EXPECT_EQ(GetStemLength(rest), -16);

    Params().SetStemShiftStep(8);
    TScoreElement* n = AddElement(bar, 20, 33);
    SetStemLength(n, 30.5);
    // With stem step 8, code 105 leaves the 30.5 stem unchanged and unlocked. Code 106 lowers it
    // by one to 29.5 and marks its length locked.
    ShiftElementByKey(105, n, 0);
    EXPECT_EQ(GetStemLength(n), 30.5);
    EXPECT_FALSE(IsStemLengthLocked(n));
    ShiftElementByKey(106, n, 0);
    EXPECT_EQ(GetStemLength(n), 29.5);
    EXPECT_TRUE(IsStemLengthLocked(n));
}

TEST_F(EntryTest, SymbolsMoveByTheStoredVerticalStep)
{
    // 0..3 mean 1/8 to 1 step per key; larger stored bytes act as 3. The
    // fine keys keep their tenth of a step whatever the setting.
    const struct {
        uint8_t stored;
        double up;
    } cases[] = { { 0, 0.125 }, { 1, 0.25 }, { 2, 0.5 }, { 3, 1 }, { 4, 1 }, { 31, 1 }, { 255, 1 } };
    // Positions are kept in hundredths of a step, so an eighth lands
    // within one hundredth.
    TScoreElement* dynamic = AddElement(bar, KindDynamics, 1);
    const struct {
        int code;
        double sign;
    } keys[] = { { 105, 1 }, { 106, -1 } };
    for (const auto& c : cases) {
        Params().SetVerticalShiftExponent(c.stored);
        for (const auto& k : keys) {
            SetSymbolVerticalPosition(dynamic, 10);
            ShiftElementByKey(k.code, dynamic, 0);
            EXPECT_NEAR(GetSymbolVerticalPosition(dynamic, -1), 10 + k.sign * c.up, 0.01) << int(c.stored) << " " << k.code;
        }
        SetSymbolVerticalPosition(dynamic, 10);
        // Code 142 raises by a tenth of a step, 10 to 10.1, at every setting.
        ShiftElementByKey(142, dynamic, 0);
        EXPECT_NEAR(GetSymbolVerticalPosition(dynamic, -1), 10.1, 0.01) << int(c.stored);
    }
}

TEST_F(EntryTest, StemsMoveByTheStoredStemStep)
{
    // 1, 2, 4 and 8 move a stem by that many eighths of a step; 16 moves
    // an unbeamed stem to the next whole step.
    const struct {
        uint8_t stored;
        double up;
    } cases[] = { { 1, 7.375 }, { 2, 7.5 }, { 4, 7.75 }, { 8, 8.25 }, { 16, 8 } };
    TScoreElement* n = AddElement(bar, 20, 33, 4);
    for (const auto& c : cases) {
        Params().SetStemShiftStep(c.stored);
        SetStemLength(n, 7.25);
        ShiftElementByKey(105, n, 0);
        EXPECT_NEAR(GetStemLength(n), c.up, 1e-6) << int(c.stored);
    }
}

TEST_F(EntryTest, ThreeSlurAttachmentChangesComeBackToTheStart)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    SetStemLength(n, -7);
    TScoreElement* slur = AddElement(bar, KindSlurStart, 1);
    SetSymbolVerticalPosition(slur, 15);
    SetSymbolExtent(slur, 1);
    SetHorizontalOffset(slur, 20);
    SetSymbolWordB(slur, 3);
    Cursor.Elak = 1;
    bool changed = false;
    std::vector<std::pair<double, int>> seen;
    for (int i = 0; i < 3; ++i) {
        // After three flips the slur is back at extent 1 and offset 20, the first two states
        // differ, and the changed flag passed in is still false.
        FlipElementSide(bar, 1, changed);
        seen.push_back({ GetSymbolExtent(slur), GetHorizontalOffset(slur, -1) });
    }
    EXPECT_EQ(seen.back(), std::make_pair(1.0, 20));
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_FALSE(changed);
}

TEST_F(EntryTest, BeamToggleJoinsAndSplits)
{
    TScoreElement* a = AddElement(bar, 20, 1, 5);
    TScoreElement* b = AddElement(bar, 20, 17, 5);
    // Two value-5 notes in state 1 become 2 and 4 when toggled at the first, and a second toggle
    // returns both to 1.
    SetBeamState(a, 1);
    SetBeamState(b, 1);
    Cursor.Elak = 0;
    ToggleBeamAtCursor();
    EXPECT_EQ(std::make_pair(GetBeamState(a), GetBeamState(b)), std::make_pair(2, 4));
    ToggleBeamAtCursor();
    EXPECT_EQ(std::make_pair(GetBeamState(a), GetBeamState(b)), std::make_pair(1, 1));

    ClearElements(bar);
    TScoreElement* s1 = AddElement(bar, 20, 1, 6);
    TScoreElement* s2 = AddElement(bar, 20, 9, 6);
    TScoreElement* s3 = AddElement(bar, 20, 17, 6);
    SetBeamState(s1, 2);
    SetBeamState(s2, 3);
    SetBeamState(s3, 4);
    // In the 2, 3, 4 group, toggling at the middle note gives it 11. Toggling again gives 4 to the
    // middle and 2 to the last.
    Cursor.Elak = 1;
    ToggleBeamAtCursor();
    EXPECT_EQ(GetBeamState(s2), 11);
    ToggleBeamAtCursor();
    EXPECT_EQ(std::make_pair(GetBeamState(s2), GetBeamState(s3)), std::make_pair(4, 2));

    TScoreElement* rest = AddElement(bar, KindRest, 40, 5);
    SetBeamState(rest, 1);
    Cursor.Elak = bar->Elements.IndexOf(rest);
    ToggleBeamAtCursor();
    // A rest keeps its beam state 1 when toggled.
    EXPECT_EQ(GetBeamState(rest), 1);
}

TEST_F(EntryTest, OutlineMarksCountOnWithinTheSection)
{
    GrowVoice(4);
    for (int i = 1; i < 4; ++i)
        AddElement(voice->Bars[i], 20, 1);
    AddElement(bar, 20, 1);
    // Bar 0 holds 254 and bar 3 starts a section. Code 137 gives bars 1 and 2 the mark 255 each,
    // and bar 3 begins again at 1.
    voice->Bars[0]->Header.OutlineMark = 254;
    voice->Bars[3]->Header.SectionFlags = 1;
    for (int b = 1; b < 4; ++b)
        Select(voice->Bars[b], 0);
    Cursor.Elak = 0;
    Key(137);
    EXPECT_EQ(voice->Bars[1]->Header.OutlineMark, 255);
    EXPECT_EQ(voice->Bars[2]->Header.OutlineMark, 255);
    EXPECT_EQ(voice->Bars[3]->Header.OutlineMark, 1);
}

} // namespace
} // namespace mvd::test
