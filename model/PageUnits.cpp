#include "PageUnits.h"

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
    return value / UnitsPerPoint[from] * UnitsPerPoint[to];
}

std::string PointsToUnitText(TFloatFormat format, int precision, int digits, int unit, double points)
{
    switch (unit) {
    case 0:
        return FloatToStrF(points, format, precision, digits);
    case 1:
        return FloatToStrF(points * 2.54 / 72.0, format, precision, digits);
    case 2:
        return FloatToStrF(points * 25.4 / 72.0, format, precision, digits);
    default:
        return std::string();
    }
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
