/*
 * Tests two upkeep routines on score elements. AdjustSpaceForVerticalSymbol reserves room for a
 * key change according to how many accidentals it draws. RemoveEmptyTextElements removes text
 * symbols whose content was never filled in. Each fixture builds one bar through the ModelTest
 * helpers and sets the raw element bytes that the routines read. Removal goes through the
 * RemoveElementWithDependants editing hook, which each test replaces to record what was asked for
 * and to model removals that take several elements at once.
 */
#include "TextElementUpkeep.h"

#include "ModelTestSupport.h"

#include <vector>

namespace mvd::test {
namespace {

class KeyChangeSpaceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        bar = AddVoice(1)->Bars[0];
        // The note and the key change share position 33, so the note is the chord at the change's
        // place. In the bar, the note is element 0 and the change is element 1.
        note = AddElement(bar, KindFirstNote + 10, 33);
        change = AddElement(bar, KindKeyChange, 33);
    }
    void SetKeys(int oldKey, int newKey)
    {
        // Bytes 6 and 7 of a key change hold the old and the new key.
        SetElementByte(change, 6, static_cast<uint8_t>(oldKey));
        SetElementByte(change, 7, static_cast<uint8_t>(newKey));
    }
    TBar* bar = nullptr;
    TScoreElement* note = nullptr;
    TScoreElement* change = nullptr;
};

TEST_F(KeyChangeSpaceTest, SpaceFollowsTheNumberOfAccidentalsDrawn)
{
    // Keys are stored + 8: the accidentals of both keys are drawn when their
    // signs differ, else those of the larger key.
    const struct {
        int Old;
        int New;
        int Accidentals;
    } cases[] = { { 8, 11, 3 }, { 10, 5, 5 }, { 11, 9, 3 }, { 5, 7, 3 }, { 8, 8, 0 }, { 1, 15, 14 } };
    // Each case is traced with 8 taken off each key. For 10 to 5 the keys are +2 and -3; the signs
    // differ, so 2 + 3 = 5 accidentals. For 5 to 7 the keys are -3 and -1, which gives the larger
    // count, 3. For 8 to 8 there are none, leaving only the base space of 3.
    for (const auto& c : cases) {
        SetKeys(c.Old, c.New);
        AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeBeforeChord, false);
        EXPECT_EQ(GetSpaceBefore(note), 3 * c.Accidentals + 3) << c.Old << "->" << c.New;
        AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeAfterChord, false);
        EXPECT_EQ(GetSpaceAfter(note), 3 * c.Accidentals + 3) << c.Old << "->" << c.New;
    }
    // With the last argument false, the change keeps a horizontal offset of 0.
    EXPECT_EQ(GetHorizontalOffset(change, -1), 0);
}

TEST_F(KeyChangeSpaceTest, OffsetShrinksForCueSize)
{
    SetKeys(8, 11);
    AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeBeforeChord, true);
    EXPECT_EQ(GetHorizontalOffset(change, -1), -79);
    // With cue size the offset is scaled and rounded, so -47.4 becomes -47.
    SetCueSize(change, true);
    AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeBeforeChord, true);
    EXPECT_EQ(GetHorizontalOffset(change, -1), -47); // 0.6 x -79
}

TEST_F(KeyChangeSpaceTest, BarEndTakesTheSpaceAndTheChange)
{
    SetKeys(8, 6);
    // At the bar end the space goes into the bar header's end barline spacing, and the change
    // moves to the end-of-bar position. The note's space stays 0.
    AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeAtBarEnd, false);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 14);
    EXPECT_DOUBLE_EQ(GetElementPosition(change), EndOfBarPosition);
    EXPECT_EQ(GetSpaceBefore(note), 0);
}

TEST_F(KeyChangeSpaceTest, WithoutAChordAtItsPlaceTheFirstElementTakesTheSpace)
{
    // Moving the note to 65 leaves no chord at 33, so the bar's first element, still the note,
    // takes the space. For 8 to 9 there is one accidental, giving 3 + 3 = 6.
    SetElementPosition(note, 65);
    SetKeys(8, 9);
    AdjustSpaceForVerticalSymbol(bar, 1, KeyChangeBeforeChord, false);
    EXPECT_EQ(GetSpaceBefore(note), 6);
    AdjustSpaceForVerticalSymbol(bar, 0, KeyChangeBeforeChord, false); // not a key change
    // Index 0 is the note, which is not a key change, and index 7 lies past the last element.
    // Neither call alters the space set before.
    AdjustSpaceForVerticalSymbol(bar, 7, KeyChangeBeforeChord, false);
    EXPECT_EQ(GetSpaceBefore(note), 6);
}

class EmptyTextTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        bar = AddVoice(2)->Bars[1];
        bar->TextLines = { "la", "" };
        AddElement(bar, KindFirstNote + 4, 1);
        chordNew = Add(KindChordSymbol, 5, 0x02);
        Add(KindChordSymbol, 5, 0x00);
        kept = Add(KindNumbers, 5, 0x02);
        Add(KindWord, 7, 0);
        wordEmptyLine = Add(KindWord, 7, 1);
        wordNoLine = Add(KindWord, 7, 255);
        figuredNew = Add(KindFiguredBass, 5, 0x03);
    }
    // A symbol with one block byte set.
    int32_t Add(int kind, int byte, uint8_t value)
    {
        TScoreElement* e = AddElement(bar, kind, 1);
        SetElementByte(e, byte, value);
        return e->Id;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const auto& e : bar->Elements)
            ids.push_back(e->Id);
        return ids;
    }
    TBar* bar = nullptr;
    int32_t chordNew = 0, kept = 0, wordEmptyLine = 0, wordNoLine = 0, figuredNew = 0;
    std::vector<int32_t> removed;
};

TEST_F(EmptyTextTest, RemovesUnfilledPlaceholdersButTheKeptOne)
{
    // The hook takes out just one element, so the routine has to go on over the shortened list.
    // The adjacent words wordEmptyLine and wordNoLine would show a skipped element.
    EditingHooks().RemoveElementWithDependants = [this](TBar* b, int index) {
        removed.push_back(b->Elements[index]->Id);
        b->Elements.Extract(index);
    };
    const int before = bar->Elements.Count();
    // The second argument is the id of an element that is left in place even when it is unfilled;
    // -1 leaves none.
    RemoveEmptyTextElements(0, kept);
    EXPECT_EQ(removed, (std::vector<int32_t> { chordNew, wordEmptyLine, wordNoLine, figuredNew }));
    EXPECT_EQ(bar->Elements.Count(), before - 4);
}

TEST_F(EmptyTextTest, SurvivesRemovalsThatTakeDependantsAlong)
{
    // The first removal takes every later element along as dependants.
    EditingHooks().RemoveElementWithDependants = [this](TBar* b, int index) {
        removed.push_back(b->Elements[index]->Id);
        while (b->Elements.Count() > index)
            b->Elements.Extract(index);
    };
    // After the first removal only the note is left, so the walk has to stop at the list's new end
    // instead of indexing past it.
    RemoveEmptyTextElements(0, -1);
    EXPECT_EQ(removed, std::vector<int32_t> { chordNew });
    EXPECT_EQ(bar->Elements.Count(), 1);
}

TEST_F(EmptyTextTest, VisitsEachPlaceholderOnceWhenNothingIsRemoved)
{
    EditingHooks().RemoveElementWithDependants
        = [this](TBar* b, int index) { removed.push_back(b->Elements[index]->Id); };
    const std::vector<int32_t> ids = Ids();
    RemoveEmptyTextElements(0, -1);
    EXPECT_EQ(removed, (std::vector<int32_t> { chordNew, kept, wordEmptyLine, wordNoLine, figuredNew }));
    EXPECT_EQ(Ids(), ids);
}

TEST_F(EmptyTextTest, NothingHappensWhileShuttingDownOrForOtherVoices)
{
    EditingHooks().RemoveElementWithDependants = [this](TBar* b, int index) { removed.push_back(index); };
    // Setting ShuttingDown blocks every removal. Voices 1 and -1 are not the fixture's voice 0, so
    // nothing in them is visited.
    Modes.ShuttingDown = 1;
    RemoveEmptyTextElements(0, -1);
    Modes.ShuttingDown = 0;
    RemoveEmptyTextElements(1, -1);
    RemoveEmptyTextElements(-1, -1);
    EXPECT_TRUE(removed.empty());
}

} // namespace
} // namespace mvd::test
