#include "PageUnits.h"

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

TEST_F(PageUnitsTest, UnitTextToPointsReadsEitherMark)
{
    EXPECT_NEAR(UnitTextToPoints("10", "mm"), 28.3465, 1e-4);
    EXPECT_NEAR(UnitTextToPoints("2,54", "cm"), 72.0, 1e-9);
    EXPECT_NEAR(UnitTextToPoints("12.5", "pt"), 12.5, 1e-12);
    EXPECT_NEAR(UnitTextToPoints("25,4", "inch"), 72.0, 1e-9); // every other unit text is millimetres
    EXPECT_DOUBLE_EQ(UnitTextToPoints("x", "pt"), 0.0);
}

} // namespace
} // namespace mvd
