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
// Points shown as points (unit 0), centimetres (1) or millimetres (2) with
// FloatToStrF; other units give an empty text.
std::string PointsToUnitText(TFloatFormat format, int precision, int digits, int unit, double points);
// The number read with StrToFloatLoose, as points for "pt", from
// centimetres for "cm" and from millimetres for every other unit text.
double UnitTextToPoints(const std::string& text, const std::string& unitText);

} // namespace mvd
