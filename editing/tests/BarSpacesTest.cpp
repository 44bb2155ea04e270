#include "FormatTestSupport.h"

#include "BarSpaces.h"

namespace mvd {
namespace {

using namespace test;

class BarSpacesTest : public FormatTest {
protected:
    TScoreElement* KeyChange(TBar* b, double position, int from, int to)
    {
        TScoreElement* e = AddElement(b, KindKeyChange, position);
        SetElementByte(e, 6, static_cast<uint8_t>(from));
        SetElementByte(e, 7, static_cast<uint8_t>(to));
        return e;
    }
};

TEST_F(BarSpacesTest, DefaultWidthsByValueDotsTupletsAndRests)
{
    Params().SetSpaceTable(0, 6, 20);  // quarter
    Params().SetSpaceTable(1, 6, 26);  // dotted quarter
    Params().SetSpaceTable(0, 7, 14);  // eighth
    Params().SetSpaceTable(0, 0, 40);  // the first column
    Params().SetSpaceTable(0, 55, 80); // rests: percent of a note
    Params().SetSpaceTable(0, 1, 200);
    struct TCase {
        int Kind;
        int Value;
        int Dots;
        int Tuplet; // 0: none, 3: triplet
        int Expected;
    };
    const TCase cases[] = {
        { 20, 4, 0, 0, 20 },
        { 20, 4, 5, 0, 26 },          // one dot, above the line: the count is what counts
        { 20, 5, 0, 3, 11 },          // 14 x sqrt(2/3) = 11.43
        { KindRest, 5, 0, 0, 11 },    // 14 x 80 percent = 11.2
        { 20, -3, 0, 0, 40 },         // before the first column: reads it
        { KindRest, -1, 0, 0, 160 },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        TScoreElement* e = AddElement(bar, c.Kind, 1, c.Value);
        SetDots(e, c.Dots);
        if (c.Tuplet) {
            SetTupletNumber(e, c.Tuplet);
            SetTupletBase(e, 2);
        }
        EXPECT_EQ(DefaultElementSpace(e), c.Expected) << c.Kind << " " << c.Value;
    }
    // Wide values are cut to what a byte holds.
    Params().SetSpaceTable(0, 2, 255);
    TScoreElement* wide = AddElement(bar, 20, 1, 0);
    SetTupletNumber(wide, 2);
    SetTupletBase(wide, 128);
    EXPECT_EQ(DefaultElementSpace(wide), 255);
}

TEST_F(BarSpacesTest, EndOfBarKeyChangesWidenTheSpaceAfterTheBarline)
{
    Params().SetSpaceTable(2, 16 + 1, 10);
    struct TCase {
        int From;
        int To;
        int Expected;
    };
    const TCase cases[] = {
        { 10, 5, 40 },  // two sharps to three flats
        { 8, 12, 35 },  // none to four sharps
        { 11, 9, 30 },  // three sharps to one
        { 6, 8, 25 },   // two flats to none
        { 0, 255, 255 }, // damaged bytes: the space stays a byte
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        bar->Header.EndBarline = 1;
        KeyChange(bar, 2047, c.From, c.To);
        RecalcBarEndSpace(bar);
        EXPECT_EQ(bar->Header.EndBarlineSpacing[1], c.Expected) << c.From << " to " << c.To;
    }
    bar->Elements.Clear();
    KeyChange(bar, 33, 8, 12); // within the bar: no widening
    RecalcBarEndSpace(bar);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 10);
    bar->Header.EndBarline = 200; // beyond the table
    RecalcBarEndSpace(bar);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 0);
}

TEST_F(BarSpacesTest, ATimeSignatureChangeStandsBesideTheKeyChange)
{
    Params().SetSpaceTable(2, 16 + 1, 10);
    bar->Header.EndBarline = 1;
    TScoreElement* key = KeyChange(bar, 2047, 8, 12);
    SetHorizontalOffset(key, 5);
    TScoreElement* time = AddElement(bar, KindTimeSignatureChange, 2047);
    RecalcBarEndSpace(bar);
    EXPECT_EQ(GetHorizontalOffset(time, -1), 5 + 115);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 10 + 25 + 12);
    // A clef for the next bar takes its room beside them; one inside the
    // bar takes none.
    AddElement(bar, KindClefChange, 40);
    RecalcBarEndSpace(bar);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 10 + 25 + 12);
    AddElement(bar, KindClefChange, 2047);
    RecalcBarEndSpace(bar);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], 10 + 25 + 12 + 10);
}

TEST_F(BarSpacesTest, AnEmptyBarInsertedFirstIsNumberedOne)
{
    for (int i = 0; i < voice->Bars.Count(); ++i)
        voice->Bars[i]->Header.BarNumber = i + 1;
    TBar* old = voice->Bars[0];
    InsertEmptyBar(0, 0);
    ASSERT_EQ(voice->Bars.Count(), 5);
    EXPECT_EQ(voice->Bars[1], old);
    for (int i = 0; i < voice->Bars.Count(); ++i) {
        EXPECT_EQ(voice->Bars[i]->BarIndex, i);
        EXPECT_EQ(voice->Bars[i]->Header.BarNumber, i + 1);
    }
    EXPECT_EQ(voice->Bars[0]->Elements.Count(), 0);
    InsertEmptyBar(3, 0); // no such voice
    InsertEmptyBar(0, 99); // appended
    EXPECT_EQ(voice->Bars.Count(), 6);
    EXPECT_EQ(voice->Bars[5]->BarIndex, 5);
}

TEST_F(BarSpacesTest, ANewBarTakesItsTemplateBarsAttributes)
{
    TVoice* dependant = AddVoice(2);
    voice->Bars[0]->Header.Key = 9; // G major
    TBar* source = voice->Bars[1];
    source->Header.Key = 10; // D major
    source->Header.Numerator = 3;
    source->Header.Volta = (1u << 3) | (1u << 4) | 1u;
    source->TextLines = { "erste", "1.-3." };
    source->Header.VoltaText = 1;
    source->Header.BarNumber = 7;
    TScoreElement* jump = AddElement(source, KindJumpSign, 1);
    AddElement(source, KindDynamics, 1);
    TBar* target = dependant->Bars[1];
    target->Header.Key = 8; // C major
    TScoreElement* change = KeyChange(target, 2047, 8, 10);

    CopyBarAttributes(target, 0, 1);
    EXPECT_EQ(target->Header.Key, 9); // one sharp more, like its template
    // Its key changes are lowered by the template's lead over the target.
    EXPECT_EQ(GetElementByte(change, 6), 7);
    EXPECT_EQ(GetElementByte(change, 7), 9);
    EXPECT_EQ(target->Header.Numerator, 3);
    EXPECT_EQ(target->Header.BarNumber, 7);
    ASSERT_EQ(target->TextLines.size(), 1u);
    EXPECT_EQ(target->TextLines[0], "1.-3.");
    EXPECT_EQ(target->Header.VoltaText, 0);
    ASSERT_EQ(target->Elements.Count(), 2);
    EXPECT_EQ(target->Elements[1]->Packed, jump->Packed);
    EXPECT_NE(target->Elements[1]->Id, jump->Id);

    // Copying again adds no second jump sign.
    CopyBarAttributes(target, 0, 1);
    EXPECT_EQ(target->Elements.Count(), 2);

    // The first bar takes the template's key as it is; no voice, no bar:
    // nothing happens.
    TBar* first = dependant->Bars[0];
    CopyBarAttributes(first, 0, 0);
    EXPECT_EQ(first->Header.Key, 9);
    const TBarHeader before = first->Header;
    CopyBarAttributes(first, 5, 0);
    CopyBarAttributes(first, -1, 0);
    CopyBarAttributes(first, 0, 9);
    EXPECT_EQ(first->Header.Numerator, before.Numerator);
    EXPECT_EQ(first->Header.Key, before.Key);
}

TEST_F(BarSpacesTest, KeysStayWithinSevenAccidentals)
{
    TVoice* dependant = AddVoice(2);
    voice->Bars[0]->Header.Key = 1;
    voice->Bars[1]->Header.Key = 15;
    dependant->Bars[1]->Header.Key = 15;
    TScoreElement* change = KeyChange(dependant->Bars[1], 2047, 15, 200);
    CopyBarAttributes(dependant->Bars[1], 0, 1);
    EXPECT_EQ(dependant->Bars[1]->Header.Key, 15);
    EXPECT_EQ(GetElementByte(change, 6), 15);
    EXPECT_EQ(GetElementByte(change, 7), 15);
    voice->Bars[0]->Header.Key = 15;
    voice->Bars[1]->Header.Key = 1;
    dependant->Bars[1]->Header.Key = 1;
    CopyBarAttributes(dependant->Bars[1], 0, 1);
    EXPECT_EQ(dependant->Bars[1]->Header.Key, 1);
    EXPECT_EQ(GetElementByte(change, 6), 1);
}

TEST_F(BarSpacesTest, DependantVoicesTakeTheBarsSettings)
{
    TVoice* full = AddVoice(4);
    full->Header.TemplateVoice = 0;
    TVoice* shorter = AddVoice(1);
    shorter->Header.TemplateVoice = 0;
    TVoice* other = AddVoice(4);
    TBar* source = voice->Bars[2];
    source->Header.Numerator = 6;
    source->Header.Denominator = 8;
    source->Header.Key = 12;
    source->Header.Volta = (1u << 3) | (1u << 4);
    source->TextLines = { "2." };
    source->Header.VoltaText = 0;
    full->Bars[2]->TextLines = { "alt" };
    full->Bars[2]->Header.VoltaText = 0;

    CopyVoiceSettingsToDependants(0, 2);
    EXPECT_EQ(full->Bars[2]->Header.Numerator, 6);
    EXPECT_EQ(full->Bars[2]->Header.Denominator, 8);
    EXPECT_EQ(full->Bars[2]->Header.Key, 8); // keys are not passed on
    EXPECT_EQ(full->Bars[2]->TextLines, std::vector<std::string>({ "2." }));
    EXPECT_EQ(shorter->Bars.Count(), 1);
    EXPECT_EQ(shorter->Bars[0]->Header.Numerator, 4);
    EXPECT_EQ(other->Bars[2]->Header.Numerator, 4);
    CopyVoiceSettingsToDependants(9, 2);
    CopyVoiceSettingsToDependants(-1, 2);
}

} // namespace
} // namespace mvd
