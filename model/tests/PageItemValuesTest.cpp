// Typed lengths of the page-item and page-settings dialogs: both decimal
// marks, units, rounding and the limits of the fields that keep them.
#include "PageItemValues.h"
#include "PageUnits.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

// ReadTypedNumber accepts either decimal mark, spaces around the number, a leading plus or minus
// and a missing integer part. It rejects empty text, trailing letters, more than one mark of
// either kind, a bare sign and a sign after the digits.
TEST(PageItemValuesTest, TypedNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        { "12,5", true, 12.5 },
        { "12.5", true, 12.5 },
        { " -3 ", true, -3 },
        { "+7", true, 7 },
        { ",5", true, 0.5 },
        { "", false, 0 },
        { "abc", false, 0 },
        { "12kg", false, 0 },
        { "1,2,3", false, 0 },
        { "1.2,3", false, 0 },
        { "-", false, 0 },
        { "5-", false, 0 },
    };
    for (const Case& c : cases) {
        // -99 is none of the expected values, so a success that leaves value unwritten still
        // fails. On failure the value is not checked.
        double value = -99;
        EXPECT_EQ(ReadTypedNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// TenthsFromTyped stores tenths of the typed value. 0,35 gives 3.5 tenths and rounds up to 4. The
// limit is 32767 tenths either way, so 3276,8 (32768) and 5000 (50000) are rejected.
TEST(PageItemValuesTest, TenthsOfSpacesAndIndents)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t tenths;
    };
    const Case cases[] = {
        { "12,5", true, 125 },
        { "12.5", true, 125 },
        { "0,25", true, 2 }, // half to even
        { "0,35", true, 4 },
        { "3276,7", true, 32767 },
        { "-3276,7", true, -32767 },
        { "3276,8", false, 0 },
        { "5000", false, 0 },
        { "x", false, 0 },
    };
    for (const Case& c : cases) {
        // -1 marks a success that never wrote tenths.
        int32_t tenths = -1;
        EXPECT_EQ(TenthsFromTyped(c.text, tenths), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(tenths, c.tenths) << c.text;
        }
    }
}

TEST(PageItemValuesTest, PictureLengthsInTheirUnits)
{
    int32_t points = 0;
    // 5 mm is 5 × 72 / 25.4 ≈ 14.17 pt, kept as 14. The next line shows that 14 pt is shown as the
    // typed "5", not as 4,94.
    ASSERT_TRUE(PictureLengthFromTyped("5", 2, points)); // mm
    EXPECT_EQ(points, 14);
    EXPECT_EQ(PictureLengthText(points, 2), "5");
    ASSERT_TRUE(PictureLengthFromTyped("2,54", 1, points)); // cm
    EXPECT_EQ(points, 72);
    // The limit is 32767 points in unit 0. Negative lengths are refused in any unit, and so is
    // text that is not a number.
    ASSERT_TRUE(PictureLengthFromTyped("32767", 0, points));
    EXPECT_FALSE(PictureLengthFromTyped("32768", 0, points));
    EXPECT_FALSE(PictureLengthFromTyped("-1200", 1, points));
    EXPECT_FALSE(PictureLengthFromTyped("hundert", 0, points));

    // Each unit takes two bits: above in bits 0–1 and height in bits 2–3. So (2, 1, 0) packs to 2
    // | 4 = 6.
    const uint16_t codes = PictureUnitCodes(2, 1, 0);
    EXPECT_EQ(codes, 2 | 1 << 2);
    EXPECT_EQ(PictureUnitOf(codes, PictureUnitAbove), 2);
    EXPECT_EQ(PictureUnitOf(codes, PictureUnitHeight), 1);
    EXPECT_EQ(PictureUnitOf(codes, PictureUnitBelow), 0);
    // 0x3F holds 3 in every two-bit field. A field holding 3 is read as unit 0.
    EXPECT_EQ(PictureUnitOf(0x3F, PictureUnitAbove), 0); // no unit 3
}

TEST(PageItemValuesTest, PageValuesInTheirUnits)
{
    // 57 pt shown in cm and back.
    const std::string cm = PageUnitText(57, UnitCentimetres);
    // 57 pt is 57 × 2.54 / 72 ≈ 2.0108 cm, shown as 2,01. Converting that text back to points
    // gives "57" again.
    EXPECT_EQ(StrToFloatLoose(cm), 2.01);
    EXPECT_EQ(ConvertPageUnitText(cm, UnitCentimetres, UnitPoints), "57");
    // 595 pt is about 209.9 mm and 841 pt about 296.7 mm, shown as whole millimetres. Text that is
    // not a number passes through unconverted.
    EXPECT_EQ(PageUnitText(595, UnitMillimetres), "210");
    EXPECT_EQ(PageUnitText(841, UnitMillimetres), "297");
    EXPECT_EQ(ConvertPageUnitText("kein", UnitPoints, UnitInches), "kein");

    struct Case {
        const char* text;
        int unit;
        bool ok;
        uint16_t points;
    };
    // 600 mm ≈ 1700.8 pt rounds to 1701, and 21 cm ≈ 595.3 pt to 595. 65535 is the highest value
    // uint16_t points can hold.
    const Case cases[] = {
        { "600", UnitMillimetres, true, 1701 },
        { "21,0", UnitCentimetres, true, 595 },
        { "21.0", UnitCentimetres, true, 595 },
        { "65535", UnitPoints, true, 65535 },
        { "0", UnitPoints, true, 0 },
        { "100000", UnitPoints, false, 0 },
        { "-1", UnitPoints, false, 0 },
        { "A4", UnitPoints, false, 0 },
        { "", UnitPoints, false, 0 },
    };
    for (const Case& c : cases) {
        uint16_t points = 7;
        EXPECT_EQ(PagePointsFromTyped(c.text, c.unit, points), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(points, c.points) << c.text;
        }
    }
}

} // namespace
} // namespace mvd
