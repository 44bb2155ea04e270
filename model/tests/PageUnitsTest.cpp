#include "PageUnits.h"

#include "PageFormats.h"

#include "Delphi.h"
#include "ProcessState.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

class PageUnitsTest : public ::testing::Test {
protected:
    void SetUp() override { FormatSettings.DecimalSeparator = ','; }
    void TearDown() override { FormatSettings = TFormatSettings(); }
};

TEST_F(PageUnitsTest, ConvertPageUnitGoesThroughPoints)
{
    EXPECT_NEAR(ConvertPageUnit(UnitPoints, UnitMillimetres, 72), 25.4, 1e-3);
    EXPECT_NEAR(ConvertPageUnit(UnitPoints, UnitCentimetres, 72), 2.54, 1e-4);
    EXPECT_NEAR(ConvertPageUnit(UnitPoints, UnitInches, 72), 1.0, 1e-5);
    EXPECT_NEAR(ConvertPageUnit(UnitInches, UnitMillimetres, 1), 25.4, 1e-3);
    EXPECT_NEAR(ConvertPageUnit(UnitMillimetres, UnitPoints, 25.4), 72.0, 1e-3);
    EXPECT_DOUBLE_EQ(ConvertPageUnit(4, UnitPoints, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(ConvertPageUnit(UnitPoints, -1, 7.5), 7.5);
}

TEST_F(PageUnitsTest, PointsToUnitTextUsesItsOwnUnitCodes)
{
    EXPECT_EQ(PointsToUnitText(TFloatFormat::ffFixed, 15, 2, 0, 72), "72,00");
    EXPECT_EQ(PointsToUnitText(TFloatFormat::ffFixed, 15, 2, 1, 72), "2,54");
    EXPECT_EQ(PointsToUnitText(TFloatFormat::ffFixed, 15, 1, 2, 72), "25,4");
    EXPECT_EQ(PointsToUnitText(TFloatFormat::ffFixed, 15, 2, 3, 72), "");
}

// Page-item lengths are kept in whole points: each shows the simplest
// value of its unit that gives the same points again, so what was typed
// with few decimals comes back as typed.
TEST_F(PageUnitsTest, ItemUnitValueIsTheSimplestOfTheSamePoints)
{
    const struct {
        int Unit;
        double Points;
        double Shown;
    } cases[] = {
        { 1, 28, 1.0 }, // 0,99 cm exactly
        { 1, 57, 2.0 }, // 2,01 cm exactly
        { 1, 12, 0.42 }, // typed 0,42 cm
        { 1, 36, 1.27 },
        { 1, -28, -1.0 },
        { 1, 0, 0.0 },
        { 2, 24, 8.5 }, // typed 8,5 mm
        { 2, 14, 5.0 },
        { 2, 11.905511811, 4.2 }, // 0,42 cm as typed, shown in mm
        { 0, 12, 12.0 },
        { 0, 11.5, 11.5 },
    };
    for (const auto& c : cases) {
        const double shown = ItemUnitValue(c.Unit, c.Points);
        EXPECT_NEAR(shown, c.Shown, 1e-9) << c.Unit << " " << c.Points;
        const char* unit = c.Unit == 1 ? "cm" : c.Unit == 2 ? "mm" : "pt";
        EXPECT_EQ(Round(UnitTextToPoints(std::to_string(shown), unit)), Round(c.Points)) << c.Unit << " " << c.Points;
    }
    // Every whole length up to a page comes back to its points.
    for (int unit : { 1, 2 })
        for (int points = -100; points <= 2000; ++points)
            ASSERT_EQ(Round(UnitTextToPoints(FloatToStrF(ItemUnitValue(unit, points), TFloatFormat::ffFixed, 15, 2),
                          unit == 1 ? "cm" : "mm")),
                points)
                << unit << " " << points;
}

TEST_F(PageUnitsTest, UnitTextToPointsReadsEitherMark)
{
    EXPECT_NEAR(UnitTextToPoints("10", "mm"), 28.3465, 1e-4);
    EXPECT_NEAR(UnitTextToPoints("2,54", "cm"), 72.0, 1e-9);
    EXPECT_NEAR(UnitTextToPoints("12.5", "pt"), 12.5, 1e-12);
    EXPECT_NEAR(UnitTextToPoints("25,4", "inch"), 72.0, 1e-9); // every other unit text is millimetres
    EXPECT_DOUBLE_EQ(UnitTextToPoints("x", "pt"), 0.0);
}

TEST(PageFormatsTest, AStoredSizeNamesItsFormatWhenTheIndexDisagrees)
{
    const struct {
        int Index, Width, Height, Format;
    } cases[] = {
        { 1, 595, 842, 3 }, // "A3 hoch" stored with an A4 page: A4
        { 3, 595, 841, 3 }, // agreeing
        { 1, 841, 1190, 1 }, // agreeing A3
        { 4, 842, 595, 4 }, // A4 quer, a point off
        { 5, 842, 595, 4 }, // A5's index, A4 quer's size
        { 0, 595, 842, 0 }, // "frei" keeps its typed size
        { 3, 600, 800, 0 }, // no format of that size
        { 200, 420, 595, 5 }, // an index outside the table
        { 2, 0, 0, 2 }, // no size to disagree with
        { 200, 0, 0, 0 }, // neither
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageFormatOfSize(c.Index, c.Width, c.Height), c.Format)
            << c.Index << " " << c.Width << "x" << c.Height;
}

} // namespace
} // namespace mvd
