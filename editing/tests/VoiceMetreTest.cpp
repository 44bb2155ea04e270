// Doubling and halving a voice's metre: the bar fields and the elements
// change together, one undo step brings the voice back, and a change beyond
// the model's ranges is refused before anything changes.
#include "VoiceMetre.h"

#include "../../model/tests/ModelTestSupport.h"

#include "ChangeDetection.h"
#include "InstallEditingHooks.h"

namespace mvd::test {
namespace {

// Each test builds its voices from scratch; Settle works as in the deletion tests but keeps no
// element pointer.
class VoiceMetreTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        InstallEditingHooks();
    }
    static void Settle()
    {
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        UndoList().Clear();
        RedoList().Clear();
    }
};

TEST_F(VoiceMetreTest, BarsAndElementsChangeTogether)
{
    struct TCase {
        bool Doubling;
        int Numerator, Denominator, Length;
        double Position;
        int Value;
        int WantDenominator, WantLength;
        double WantPosition;
        int WantValue, WantBeam;
    };
    const TCase cases[] = {
        // 3/8 of length 49 doubles to 3/4 of 97; a quarter becomes a half.
        { true, 3, 8, 49, 17, 3, 4, 97, 33, 2, 0 },
        // 2/2 of 129 halves to 2/4 of 65; an eighth becomes a sixteenth.
        { false, 2, 2, 129, 33, 5, 4, 65, 17, 6, 1 },
        // Halves of whole numbers go to the even neighbour; positions keep
        // their hundredths.
        { false, 3, 4, 96, 2.5, 4, 8, 49, 1.75, 5, 1 },
        { false, 3, 4, 100, 12, 4, 8, 51, 6.5, 5, 1 },
    };
    for (const TCase& c : cases) {
        // Each row resets the model and reinstalls hooks, so no voice or undo entry carries over.
        ResetModelForTest();
        InstallEditingHooks();
        TVoice* voice = AddVoice(1, c.Numerator, c.Denominator);
        TBar* bar = voice->Bars[0];
        bar->Header.NominalLength = static_cast<uint16_t>(c.Length);
        // Set to something other than the expected result, so the check shows that the change
        // writes this field.
        bar->Header.MetreDisplay = 0x83;
        TScoreElement* clefChange = AddElement(bar, KindClefChange, 0);
        TScoreElement* note = AddElement(bar, KindFirstNote, c.Position, c.Value);
        TScoreElement* metre = AddElement(bar, KindTimeSignatureChange, EndOfBarPosition);
        // Byte 7 of the time-signature element holds its denominator, and the change must update
        // it together with the bar header.
        SetElementByte(metre, 7, static_cast<uint8_t>(c.Denominator));
        ASSERT_TRUE(ChangeVoiceMetre(0, c.Doubling));
        EXPECT_EQ(bar->Header.Denominator, c.WantDenominator);
        EXPECT_EQ(bar->Header.Numerator, c.Numerator);
        EXPECT_EQ(bar->Header.NominalLength, c.WantLength);
        EXPECT_EQ(bar->Header.MetreDisplay, 0x80);
        EXPECT_DOUBLE_EQ(GetElementPosition(note), c.WantPosition);
        EXPECT_EQ(GetNoteValue(note), c.WantValue);
        EXPECT_EQ(GetBeamState(note), c.WantBeam);
        EXPECT_EQ(GetElementByte(metre, 7), c.WantDenominator);
        // What stands at the bar's start and end stays there.
        EXPECT_DOUBLE_EQ(GetElementPosition(clefChange), 0);
        EXPECT_DOUBLE_EQ(GetElementPosition(metre), EndOfBarPosition);
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Caption, c.Doubling ? "Metrum verdoppeln" : "Metrum halbieren");
    }
}

TEST_F(VoiceMetreTest, UndoBringsTheVoiceBack)
{
    // Two 2/2 bars, one with a fractional note position and one with a rest, so undo has to
    // restore both kinds of element.
    TVoice* voice = AddVoice(2, 2, 2);
    voice->Bars[0]->Header.NominalLength = 129;
    AddElement(voice->Bars[0], KindFirstNote, 1.33, 5);
    AddElement(voice->Bars[1], KindRest, 65, 4);
    Settle();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    ASSERT_TRUE(ChangeVoiceMetre(0, false));
    EXPECT_NE(ComputeWorkDigest(CurrentWork()), before);
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

TEST_F(VoiceMetreTest, ChangesBeyondTheRangesAreRefusedWhole)
{
    struct TCase {
        const char* What;
        bool Doubling;
        int Denominator;
        int Value;
        double Position;
        int Length;
    };
    const TCase cases[] = {
        { "2/1 doubled", true, 1, 4, 1, 257 },
        { "a 128th halved", false, 4, 9, 1, 129 },
        { "a maxima doubled", true, 4, -1, 1, 129 },
        { "x/128 halved", false, 128, 4, 1, 9 },
        { "a late note doubled", true, 4, 4, 1500, 129 },
        { "a long bar doubled", true, 4, 4, 1, 40000 },
    };
    for (const TCase& c : cases) {
        ResetModelForTest();
        InstallEditingHooks();
        // Voice 0 is a plain 2/4 voice, and bar 0 of voice 1 holds an ordinary note. Only bar 1
        // makes the change impossible, so a refusal must leave the earlier bar unchanged too.
        AddVoice(1, 2, 4);
        TVoice* voice = AddVoice(2, 2, c.Denominator);
        // 40000 doubled exceeds the 65535 that a uint16_t length can hold.
        voice->Bars[1]->Header.NominalLength = static_cast<uint16_t>(c.Length);
        AddElement(voice->Bars[0], KindFirstNote, 1, 4);
        AddElement(voice->Bars[1], KindFirstNote, c.Position, c.Value);
        Settle();
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        // The check and the change itself must agree on every row.
        EXPECT_FALSE(CanChangeVoiceMetre(1, c.Doubling)) << c.What;
        EXPECT_FALSE(ChangeVoiceMetre(1, c.Doubling)) << c.What;
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before) << c.What;
        EXPECT_TRUE(UndoList().Empty()) << c.What;
    }
    // Only voices 0 and 1 exist, so indices 7 and -1 are refused.
    EXPECT_FALSE(ChangeVoiceMetre(7, true));
    EXPECT_FALSE(ChangeVoiceMetre(-1, false));
}

} // namespace
} // namespace mvd::test
