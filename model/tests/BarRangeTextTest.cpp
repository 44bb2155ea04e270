/*
 * Tests the bar-range text helpers: the position-based pieces that count and read digits, find
 * separators and cut range texts apart, and the per-voice lookups of section flags,
 * section-relative bar numbers, outline marks and section starts. Text positions are 1-based, as
 * the cases show: position 2 of "S12#345-G7" is its first digit. The fixture builds one voice of
 * ten bars with two section starts and collects every shown message through the main window hook,
 * so a test can check which not-found text each failed search produced.
 */
#include "BarRangeText.h"

#include "ModelTestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

TEST(BarRangeTextPieces, DigitsAreReadOnlyInsideTheText)
{
    const std::string text = "S12#345-G7";
    // Position 1 is the 'S' and reads no digits; position 3 starts inside "12" and reads only "2";
    // 10 is the last character; 11 and 99 lie past the end; 0 and -5 are read as position 1, the
    // 'S' again.
    const struct {
        int Position;
        int Digits;
        int Number;
    } cases[] = {
        { 2, 2, 12 },
        { 3, 1, 2 },
        { 1, 0, 0 },
        { 5, 3, 345 },
        { 10, 1, 7 },
        { 11, 0, 0 },
        { 99, 0, 0 },
        { 0, 0, 0 },
        { -5, 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountDigitsAt(text, c.Position), c.Digits) << c.Position;
        EXPECT_EQ(ParseNumberAt(text, c.Position), c.Number) << c.Position;
    }
    EXPECT_EQ(CountDigitsAt("42", 0), 2); // below 1 counts as 1
    EXPECT_EQ(ParseNumberAt("42", -3), 42);
    EXPECT_EQ(ParseNumberAt("", 1), 0);
    // Forty nines saturate at the largest int instead of overflowing; the largest int itself and
    // the value just below it come back exactly.
    EXPECT_EQ(ParseNumberAt(std::string(40, '9'), 1), std::numeric_limits<int>::max());
    EXPECT_EQ(ParseNumberAt("2147483647", 1), std::numeric_limits<int>::max());
    EXPECT_EQ(ParseNumberAt("2147483646", 1), 2147483646);
}

TEST(BarRangeTextPieces, SeparatorsAndParts)
{
    EXPECT_EQ(DashPosition("3-7"), 2);
    EXPECT_EQ(DashPosition("37"), NoDashPosition);
    // As these cases show, the result is the position just behind the found token, 0 for none:
    // "3S2" gives 3, behind the S at 2. The third argument is the position the search starts from,
    // so start 2 in "S1-S2" skips the first S and finds the one at 4.
    EXPECT_EQ(FindRangeSeparator("S", "3S2", 0), 3);
    EXPECT_EQ(FindRangeSeparator("s", "3S2", 1), 3); // upper-cased on the second try
    EXPECT_EQ(FindRangeSeparator("S", "S1-S2", 2), 5);
    EXPECT_EQ(FindRangeSeparator("G", "S1-S2", 1), 0);
    EXPECT_EQ(FindRangeSeparator("S", "S1", 3), 0);
    EXPECT_EQ(FindRangeSeparator("", "S1", 1), 0);

    // true looks in the first part and false in the last; "S1-S2" gives 2 behind the first S and 5
    // behind the second.
    EXPECT_EQ(RangeTextPosition("S", "S1-S2", true), 2);
    EXPECT_EQ(RangeTextPosition("S", "S1-S2", false), 5);
    EXPECT_EQ(RangeTextPosition("G", "4-G2", true), 0); // only behind the dash
    EXPECT_EQ(RangeTextPosition("G", "G2", true), 2); // no dash: anywhere
    EXPECT_EQ(RangeTextPosition("G", "G2", false), 0); // no last part
    EXPECT_EQ(RangeTextPosition("S", "4S-7", true), 3); // token just before the dash

    // The text is inserted behind the given position; 0, negatives and positions past the end
    // prepend or append it.
    EXPECT_EQ(RangeTextHead("S2", "#", 1), "S#2");
    EXPECT_EQ(RangeTextHead("S2", "#", 0), "#S2");
    EXPECT_EQ(RangeTextHead("S2", "#", 9), "S2#");
    EXPECT_EQ(RangeTextHead("S2", "#", -1), "#S2");
    // Removes the given count of characters from the position on: 2,2 cuts "12"; a count past the
    // end cuts to the end; position 0 or past the length leaves the text unchanged.
    EXPECT_EQ(RangeTextTail("S12-4", 2, 2), "S-4");
    EXPECT_EQ(RangeTextTail("S12-4", 4, 99), "S12");
    EXPECT_EQ(RangeTextTail("S12-4", 0, 1), "S12-4");
    EXPECT_EQ(RangeTextTail("S12-4", 6, 1), "S12-4");

    // Both halves are cut at the separator; a text without one comes back whole from each.
    EXPECT_EQ(RangeTextFirst("3-7", "-"), "3");
    EXPECT_EQ(RangeTextFirst("37", "-"), "37");
    EXPECT_EQ(RangeTextFirst("-7", "-"), "");
    EXPECT_EQ(RangeTextRest("3-7", "-"), "7");
    EXPECT_EQ(RangeTextRest("37", "-"), "37");
    EXPECT_EQ(RangeTextRest("3-", "-"), "");
}

// Voice 0: bars 0-9; sections start at bars 3 (flags 1) and 7 (flags 3);
// bar numbers run 1..3, 1..4, 1..3 per section, bar 5 is not counted.
class BarRangeVoiceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        voice = AddVoice(10);
        // Section numbering restarts at each section start; bar 5's number 0 is skipped by the
        // section-text lookup.
        const int numbers[] = { 1, 2, 3, 1, 2, 0, 3, 1, 2, 3 };
        for (int i = 0; i < 10; ++i)
            voice->Bars[i]->Header.BarNumber = numbers[i];
        voice->Bars[3]->Header.SectionFlags = 1;
        voice->Bars[7]->Header.SectionFlags = 3;
    }
    TVoice* voice = nullptr;
    std::vector<std::string> messages;
};

TEST_F(BarRangeVoiceTest, BarSectionFlagsOfTheNearestSectionStart)
{
    const struct {
        int Bar;
        int Flags;
    } cases[]
        = { { 0, 1 }, { 2, 1 }, { 3, 1 }, { 6, 1 }, { 7, 3 }, { 9, 3 }, { 10, 3 }, { 500, 3 }, { -1, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(BarSectionFlags(0, c.Bar), c.Flags) << c.Bar;
    voice->Bars[3]->Header.SectionFlags = 0;
    voice->Bars[7]->Header.SectionFlags = 0;
    // With every section flag cleared the answer falls back to 1.
    EXPECT_EQ(BarSectionFlags(0, 9), 1);
    EXPECT_EQ(BarSectionFlags(5, 0), 1);
}

TEST_F(BarRangeVoiceTest, BarIndexFromSectionTextSearchesOneSection)
{
    const struct {
        int Section;
        int Number;
        int Index;
    } cases[] = {
        { 0, 2, 1 },
        { 0, 3, 2 },
        { 1, 3, 2 },
        { 2, 1, 3 },
        { 2, 3, 6 },
        { 3, 2, 8 },
        { 2, 4, 0 },
        { 4, 1, 0 },
        { 0, 0, 0 },
        { 1, 9, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarIndexFromSectionText(c.Section, 0, c.Number), c.Index) << c.Section << "/" << c.Number;
    EXPECT_EQ(BarIndexFromSectionText(1, 3, 1), 0); // no such voice
}

TEST_F(BarRangeVoiceTest, FindOutlineMarkTellsWhyNothingWasFound)
{
    voice->Bars[5]->Header.OutlineMark = 2;
    voice->Bars[8]->Header.OutlineMark = 4;
    EXPECT_EQ(FindOutlineMark(0, 0, 2), 5);
    EXPECT_EQ(FindOutlineMark(1, 0, 2), 5);
    EXPECT_EQ(FindOutlineMark(3, 0, 4), 8);
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(FindOutlineMark(1, 0, 4), 0); // bar 7 opens another section first
    EXPECT_EQ(FindOutlineMark(3, 0, 2), 0);
    EXPECT_EQ(FindOutlineMark(0, 0, 9), 0);
    EXPECT_EQ(FindOutlineMark(5, 0, 2), 0); // no section with these flags
    // One message per failed search: the first failure gets the text naming this movement, the
    // following three the general one.
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Gliederungszeichen in diesem Satz nicht vorhanden",
            "Gliederungszeichen nicht vorhanden", "Gliederungszeichen nicht vorhanden",
            "Gliederungszeichen nicht vorhanden" }));

    voice->Bars[0]->Header.OutlineMark = 6;
    EXPECT_EQ(FindOutlineMark(0, 0, 6), 0); // bar 0 is never searched without a section
}

TEST_F(BarRangeVoiceTest, FindOutlineMarkInAVoiceWithoutSectionFlags)
{
    for (const auto& bar : voice->Bars)
        bar->Header.SectionFlags = 0;
    voice->Bars[4]->Header.OutlineMark = 2;
    // With no flags set, BarSectionFlags gives 1, and searching with it covers the whole voice.
    EXPECT_EQ(FindOutlineMark(BarSectionFlags(0, 6), 0, 2), 4);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BarRangeVoiceTest, MovementsCountSectionStartsAndAnswerMinusOneForNothing)
{
    const struct {
        int Section;
        int Index;
    } starts[] = { { 1, 0 }, { 2, 3 }, { 3, 7 }, { 4, -1 }, { 0, -1 }, { -2, -1 } };
    for (const auto& c : starts)
        EXPECT_EQ(FirstBarOfSection(0, c.Section), c.Index) << c.Section;
    EXPECT_EQ(FirstBarOfSection(3, 1), -1);

    voice->Bars[0]->Header.OutlineMark = 6;
    voice->Bars[5]->Header.OutlineMark = 2;
    voice->Bars[7]->Header.OutlineMark = 4; // opens movement 3: belongs to it
    EXPECT_EQ(FindOutlineMarkInSection(1, 0, 6), 0); // bar 0 found, not "nothing"
    EXPECT_EQ(FindOutlineMarkInSection(2, 0, 2), 5);
    EXPECT_EQ(FindOutlineMarkInSection(3, 0, 4), 7);
    // Section 0 searches the whole voice from its second bar on, so the mark at bar 7 is found but
    // the one at bar 0 is not.
    EXPECT_EQ(FindOutlineMarkInSection(0, 0, 4), 7);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FindOutlineMarkInSection(2, 0, 4), -1);
    EXPECT_EQ(FindOutlineMarkInSection(0, 0, 6), -1); // from the second bar on
    EXPECT_EQ(FindOutlineMarkInSection(9, 0, 2), -1);
    EXPECT_EQ(FindOutlineMarkInSection(1, 7, 2), -1);
    // The messages come out in the same pattern as for FindOutlineMark: the movement-specific text
    // first, then the general one three times.
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Gliederungszeichen in diesem Satz nicht vorhanden",
            "Gliederungszeichen nicht vorhanden", "Gliederungszeichen nicht vorhanden",
            "Gliederungszeichen nicht vorhanden" }));
}

} // namespace
} // namespace mvd::test
