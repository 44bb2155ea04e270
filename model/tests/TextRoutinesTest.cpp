/*
 * Tests the text and number helpers. These cover loose number reading that takes either decimal
 * mark, float formatting that follows FormatSettings.DecimalSeparator, beat positions of elements,
 * integer and roman texts, byte bits, unique voice names, shortening with dots, memo joining and
 * the main window hooks. Most tests walk a table of inputs with the exact value or text expected,
 * including cases at the int32 and double limits.
 */
#include "TextRoutines.h"

#include "ModelTestSupport.h"
#include "PageUnits.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

class TextRoutinesTest : public ModelTest { };

TEST_F(TextRoutinesTest, NumberReadingTakesEitherMarkAndTruncates)
{
    // Results beyond int32 clamp to its limits. Text in which no number starts gives 0.
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    const struct {
        const char* Text;
        int32_t Expected;
    } cases[] = {
        { "3,7", 3 },
        { "3.7", 3 },
        { "-2,5", -2 },
        { "+4", 4 },
        { "  12kg", 12 },
        { "", 0 },
        { "abc", 0 },
        { "-", 0 },
        { "inf", 0 },
        { "1e3", 1000 },
        { "1.2.3", 1 },
        { "99999999999", Max },
        { "-99999999999", Min },
        { "1e999", Max },
        { "1e-999", 0 },
    };
    // Reading stops at the first character that cannot continue a number, so "1.2.3" reads 1.2 and
    // "  12kg" reads 12. The value is then truncated toward zero, so -2,5 gives -2. "inf" reads as
    // no number, while 1e999 clamps to Max.
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntTruncated(c.Text), c.Expected) << c.Text;
    EXPECT_EQ(StrToIntRounded("2,9"), 2);
    // A mark with no digits before it reads as a fraction. The comma mark also works before an
    // exponent, so 1,25e2 is 125.
    EXPECT_DOUBLE_EQ(StrToFloatLoose("-,5"), -0.5);
    EXPECT_DOUBLE_EQ(StrToFloatLoose("1,25e2"), 125.0);
}

// Callers round what they read; an infinity would make that undefined.
TEST_F(TextRoutinesTest, OutOfRangeNumbersReadAsZero)
{
    const struct {
        const char* Text;
        double Expected;
    } cases[] = {
        { "1e400", 0.0 },
        { "-1e400", 0.0 },
        { "1,5e309kg", 0.0 },
        { "1e-400", 0.0 },
        { "1e308", 1e308 },
        { "-1,7e308", -1.7e308 },
    };
    for (const auto& c : cases) {
        const double value = StrToFloatLoose(c.Text);
        // Overflow in either direction and underflow both give 0, even with trailing text as in
        // "1,5e309kg". Values within double range, such as 1e308, come back exactly.
        EXPECT_TRUE(std::isfinite(value)) << c.Text;
        EXPECT_EQ(value, c.Expected) << c.Text;
    }
    // A unit text whose number overflows also gives 0 points.
    EXPECT_EQ(UnitTextToPoints("1e400", "cm"), 0.0);
}

TEST_F(TextRoutinesTest, FloatTextToLocaleUsesTheSystemMark)
{
    FormatSettings.DecimalSeparator = ',';
    // Either mark in the input becomes the current separator. Other characters, such as ';', pass
    // through unchanged.
    EXPECT_EQ(FloatTextToLocale("1.5;2,5"), "1,5;2,5");
    FormatSettings.DecimalSeparator = '.';
    EXPECT_EQ(FloatTextToLocale("1.5;2,5"), "1.5;2.5");
}

TEST_F(TextRoutinesTest, FloatToTrimmedTextDropsZerosButNotWholeDigits)
{
    // Values are rounded to three decimals before trailing zeros are dropped: 0.0625 gives 0.063,
    // 1.9999 gives 2.000 and then 2, and ±0.0004 gives 0 without a sign. Zeros of the whole part,
    // as in 100, stay.
    const struct {
        double Value;
        const char* Expected;
    } cases[] = {
        { 2.5, "2.5" },
        { 3.0, "3" },
        { 10.0, "10" },
        { 100.0, "100" },
        { -1.25, "-1.25" },
        { 0.0004, "0" },
        { -0.0004, "0" },
        { 0.0625, "0.063" },
        { 1.9999, "2" },
    };
    FormatSettings.DecimalSeparator = ','; // the mark is "." whatever the system uses
    for (const auto& c : cases)
        EXPECT_EQ(FloatToTrimmedText(c.Value), c.Expected) << c.Value;
}

TEST_F(TextRoutinesTest, FloatToStrFFollowsFormatAndMark)
{
    using enum TFloatFormat;
    const struct {
        double Value;
        TFloatFormat Format;
        int Precision;
        int Digits;
        char Mark;
        const char* Expected;
    } cases[] = {
        { 1234.5, ffFixed, 15, 2, ',', "1234,50" },
        { 1234.5, ffNumber, 15, 2, ',', "1.234,50" },
        { 1234.5, ffNumber, 15, 2, '.', "1,234.50" },
        { 1234567.0, ffNumber, 15, 0, ',', "1.234.567" },
        { 123.0, ffNumber, 15, 0, ',', "123" },
        { -0.5, ffFixed, 15, 0, ',', "-1" },
        { 0.0625, ffFixed, 15, 3, ',', "0,063" },
        { 999.96, ffFixed, 15, 1, ',', "1000,0" },
        { -0.0004, ffFixed, 15, 3, ',', "0,000" },
        { 0.05, ffFixed, 15, 3, '.', "0.050" },
        { 123456.0, ffFixed, 3, 2, ',', "1,23E5" },
        { 0.1, ffGeneral, 15, 0, ',', "0,1" },
        { 0.0001, ffGeneral, 15, 0, ',', "0,0001" },
        { 0.00001, ffGeneral, 15, 0, ',', "1E-5" },
        { 1e20, ffGeneral, 15, 0, ',', "1E20" },
        { 123.456, ffGeneral, 4, 0, ',', "123,5" },
        { 0.0, ffGeneral, 15, 0, ',', "0" },
        { 1234.5, ffExponent, 4, 2, ',', "1,235E+03" },
        { -0.00012, ffExponent, 3, 0, '.', "-1.20E-4" },
    };
    // ffNumber groups thousands with whichever of '.' and ',' is not the decimal mark. ffFixed
    // rounds half away from zero, so -0.5 gives -1, and it turns to exponent form when the whole
    // part needs more digits than Precision, so 123456 with precision 3 gives 1,23E5. ffGeneral
    // uses exponent form below 0.0001 and for 1e20. ffExponent pads the exponent to Digits and
    // shows its sign.
    for (const auto& c : cases) {
        FormatSettings.DecimalSeparator = c.Mark;
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Expected) << c.Expected;
    }
}

TEST_F(TextRoutinesTest, FormatBeatPositionCountsBeatsOfTheTimeSignature)
{
    TVoice* voice = AddVoice(1, 4, 4);
    TBar* bar = voice->Bars[0];
    const struct {
        double Position;
        char Mark;
        const char* Expected;
    } cases[] = {
        { 1, ',', "1" },
        { 33, ',', "2" },
        { 49, ',', "2,5" },
        { 49, '.', "2.5" },
        { 289, ',', "10" },
        { 3, ',', "1,063" },
    };
    // In 4/4 a beat spans 32 position units counted from 1, so position p reads as 1 + (p - 1) /
    // 32. Thus 49 gives 2.5, 289 gives 10, and 3 gives 1.0625, shown with three decimals as 1,063.
    for (const auto& c : cases) {
        FormatSettings.DecimalSeparator = c.Mark;
        TScoreElement* e = AddElement(bar, KindFirstNote + 10, c.Position);
        EXPECT_EQ(FormatBeatPosition(e, bar), c.Expected) << c.Position;
    }
    TScoreElement* e = bar->Elements[0];
    bar->Header.Denominator = 8;
    EXPECT_EQ(FormatBeatPosition(e, bar), "1");
    bar->Header.Denominator = 255; // shorter than a unit: counts units
    EXPECT_EQ(FormatBeatPosition(bar->Elements[1], bar), "33");
    bar->Header.Denominator = 0;
    // A denominator of 0 gives this message text rather than a beat.
    EXPECT_EQ(FormatBeatPosition(e, bar), "Metrum nicht gesetzt!");
}

TEST_F(TextRoutinesTest, IntegerTexts)
{
    EXPECT_EQ(IntToNewPChar(123), "123");
    EXPECT_EQ(IntToNewPChar(0), "0");
    // Negative numbers give "0", and a count of 0 gives an empty bracket text.
    EXPECT_EQ(IntToNewPChar(-5), "0");
    EXPECT_EQ(NumberInBrackets(3), "(3)");
    EXPECT_EQ(NumberInBrackets(0), "");

    const struct {
        int Value;
        const char* Expected;
    } romans[] = {
        { 1994, "MCMXCIV" },
        { 4, "IV" },
        { 9, "IX" },
        { 40, "XL" },
        { 90, "XC" },
        { 400, "CD" },
        { 900, "CM" },
        { 3888, "MMMDCCCLXXXVIII" },
        { 0, "" },
        { -3, "" },
    };
    for (const auto& c : romans)
        EXPECT_EQ(IntToRoman(c.Value), c.Expected) << c.Value;
    // The roman text is cut to 50 characters, so INT_MAX gives 50 M. 49999 gives 49 M and then
    // only the first letter of CMXCIX.
    EXPECT_EQ(IntToRoman(std::numeric_limits<int>::max()), std::string(50, 'M'));
    EXPECT_EQ(IntToRoman(49999), std::string(49, 'M') + "C");
}

TEST_F(TextRoutinesTest, BitsOfAByte)
{
    // 0x81 has bits 0 and 7 set. Positions 8 and above lie outside the byte: they read as unset,
    // and setting them changes nothing. Setting bit 3 and clearing bit 0 therefore leaves 0x88.
    uint8_t byte = 0x81;
    EXPECT_TRUE(BitIsSet(0, byte));
    EXPECT_TRUE(BitIsSet(7, byte));
    EXPECT_FALSE(BitIsSet(1, byte));
    EXPECT_FALSE(BitIsSet(8, 0xFF));
    SetBitTo(3, byte, true);
    SetBitTo(0, byte, false);
    SetBitTo(9, byte, true);
    EXPECT_EQ(byte, 0x88);
}

TEST_F(TextRoutinesTest, UniqueVoiceNameAppendsTheFirstFreeNumber)
{
    AddVoice(0)->Header.Name = "Fl\xF6te";
    AddVoice(0)->Header.Name = "Fl\xF6te(1)";
    AddVoice(0)->Header.Name = "Horn";
    // The first name already has (1) taken, so it gets (2). Names are compared with case, so the
    // lower-case horn is free as it stands.
    EXPECT_EQ(UniqueVoiceName("Fl\xF6te"), "Fl\xF6te(2)");
    EXPECT_EQ(UniqueVoiceName("Horn"), "Horn(1)");
    EXPECT_EQ(UniqueVoiceName("horn"), "horn");
}

TEST_F(TextRoutinesTest, ShortenTextWithEllipsisKeepsHeadAndTail)
{
    // For a limit of 12 the result keeps 3 leading and 6 trailing characters around the three
    // dots. For a limit of 3 it gives the first three characters followed by the dots.
    EXPECT_EQ(ShortenTextWithEllipsis("Klarinette in B", 12), "Kla...e in B");
    EXPECT_EQ(ShortenTextWithEllipsis("Horn", 12), "Horn");
    EXPECT_EQ(ShortenTextWithEllipsis("abcdefgh", 3), "abc...");
    const std::string longText(300, 'x');
    EXPECT_EQ(ShortenTextWithEllipsis(longText, 30).size(), 30u);
}

TEST_F(TextRoutinesTest, MemoTextsJoinWithByte85)
{
    const std::vector<std::string> memo = { "Zeile 1", "", "Zeile 3" };
    const std::string text = MemoToText(memo);
    // Byte 0x85 goes between lines, so an empty line shows as two separators in a row.
    EXPECT_EQ(text, "Zeile 1\x85\x85Zeile 3");
    std::vector<std::string> back = { "alt" };
    // TextToMemo appends to the list instead of replacing it. An empty text yields one empty line.
    TextToMemo(text, back);
    EXPECT_EQ(back, (std::vector<std::string> { "alt", "Zeile 1", "", "Zeile 3" }));
    EXPECT_EQ(MemoToText({}), "");
    std::vector<std::string> single;
    TextToMemo("", single);
    EXPECT_EQ(single, std::vector<std::string> { "" });
}

TEST_F(TextRoutinesTest, ResourceStringsAndFoldersComeThroughTheMainWindow)
{
    MainWindowHooks().LoadResString
        = [](int id) { return std::string("Text\0Rest", 9) + std::to_string(id); };
    MainWindowHooks().SpecialFolderPath = [](int id) { return "/home/" + std::to_string(id); };
    EXPECT_EQ(LoadResString(7), "Text");
    EXPECT_EQ(SpecialFolderPath(5), "/home/5");
}

TEST_F(TextRoutinesTest, ClampIntAppliesTheLowBoundFirst)
{
    EXPECT_EQ(ClampInt(5, 0, 10), 5);
    EXPECT_EQ(ClampInt(-1, 0, 10), 0);
    EXPECT_EQ(ClampInt(11, 0, 10), 10);
    // With the low bound 5 above the high bound 3, the value is raised to 5 and then lowered to 3,
    // so the high bound wins.
    EXPECT_EQ(ClampInt(-1, 5, 3), 3);
}

} // namespace
} // namespace mvd::test
