/*
 * Converts lengths between points and the page and page-item units. ConvertPageUnit goes through a
 * factor table by unit index; PointsToItemUnit and UnitTextToPoints use 72 points per inch for the
 * item units. ItemUnitValue searches for the shortest decimal that converts back to the same whole
 * points.
 */
#include "PageUnits.h"

#include "Delphi.h"

#include <cmath>

namespace mvd {

namespace {
// Units per point, by unit index.
constexpr double UnitsPerPoint[] = { 1.0, 0.352777, 0.0352777, 0.01388888 };

bool IsUnitIndex(int unit)
{
    return unit >= UnitPoints && unit <= UnitInches;
}
} // namespace

double ConvertPageUnit(int from, int to, double value)
{
    if (!IsUnitIndex(from) || !IsUnitIndex(to))
        return value;
    // Divides by the from-factor to reach points, then multiplies by the to-factor; e.g. 10 mm /
    // 0.352777 = 28.35 pt, and 28.35 x 0.0352777 = 1.0 cm.
    return value / UnitsPerPoint[from] * UnitsPerPoint[to];
}

double PointsToItemUnit(int unit, double points)
{
    switch (unit) {
    case 1:
        return points * 2.54 / 72.0;
    case 2:
        return points * 25.4 / 72.0;
    default:
        return points;
    }
}

double ItemUnitValue(int unit, double points)
{
    const double exact = PointsToItemUnit(unit, points);
    // NaN and points beyond 1e12 skip the search, whose loop bounds would otherwise span a huge
    // range.
    if ((unit != 1 && unit != 2) || !(std::fabs(points) < 1e12))
        return exact;
    const int64_t whole = Round(points);
    // As UnitTextToPoints reads the value back.
    const double divisor = unit == 1 ? 2.54 : 25.4;
    // One point either way covers every value that gives the same points.
    const double span = PointsToItemUnit(unit, 1.0);
    // Tries whole units first, then tenths, then hundredths, and stops at the first step with a
    // match. E.g. 28 pt in cm is exactly 0.988, and 1 x 72 / 2.54 = 28.35 rounds to 28, so 1 is
    // returned.
    for (const double step : { 1.0, 0.1, 0.01 }) {
        double best = 0;
        bool found = false;
        for (auto k = static_cast<int64_t>(std::floor((exact - span) / step));
             k <= static_cast<int64_t>(std::ceil((exact + span) / step)); ++k) {
            const double value = static_cast<double>(k) * step;
            if (Round(value * 72.0 / divisor) == whole && (!found || std::fabs(value - exact) < std::fabs(best - exact))) {
                best = value;
                found = true;
            }
        }
        if (found)
            return best;
    }
    return exact;
}

std::string PointsToUnitText(TFloatFormat format, int precision, int digits, int unit, double points)
{
    if (unit < 0 || unit > 2)
        return std::string();
    return FloatToStrF(PointsToItemUnit(unit, points), format, precision, digits);
}

double UnitTextToPoints(const std::string& text, const std::string& unitText)
{
    const double value = StrToFloatLoose(text);
    if (unitText == "pt")
        return value;
    if (unitText == "cm")
        return value * 72.0 / 2.54;
    return value * 72.0 / 25.4;
}

} // namespace mvd
