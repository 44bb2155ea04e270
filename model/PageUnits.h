// Conversions between points and the page units the dialogs offer.
#pragma once

#include "TextRoutines.h"

#include <string>

namespace mvd {

// Unit indices of ConvertPageUnit.
enum : int { UnitPoints = 0, UnitMillimetres = 1, UnitCentimetres = 2, UnitInches = 3 };

// value / factor(from) x factor(to); an index outside 0..3 leaves the value
// as it is.
double ConvertPageUnit(int from, int to, double value);
// Points as points (unit 0), centimetres (1) or millimetres (2), the units
// of page items; other units leave the value as it is.
double PointsToItemUnit(int unit, double points);
// The value a page-item length shows in its unit. Such lengths are kept in
// whole points, so of the values with at most two decimals that give the
// same whole points again, the one with the fewest decimals is shown, and
// of those the one nearest to the length: 28 points, typed as 1 cm, show 1
// again, not 0,99; 12 points show 0,42 cm.
double ItemUnitValue(int unit, double points);
// Points shown as points (unit 0), centimetres (1) or millimetres (2) with
// FloatToStrF; other units give an empty text.
std::string PointsToUnitText(TFloatFormat format, int precision, int digits, int unit, double points);
// The number read with StrToFloatLoose, as points for "pt", from
// centimetres for "cm" and from millimetres for every other unit text.
double UnitTextToPoints(const std::string& text, const std::string& unitText);

} // namespace mvd
