/*
 * Turns text typed into dialog edits into numbers and back. ReadTypedNumber is the shared parser;
 * each FromTyped routine converts its result to points in a unit, rounds it and rejects it when it
 * leaves the range of the stored field. The Text routines format stored values for display.
 * PictureUnitCodes and PictureUnitOf pack and unpack three two-bit unit choices in one word.
 */
#include "PageItemValues.h"

#include "Delphi.h"
#include "PageUnits.h"
#include "TextRoutines.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace mvd {

bool ReadTypedNumber(const std::string& text, double& value)
{
    size_t begin = 0;
    size_t end = text.size();
    // Only the ends are trimmed, so a blank inside the number reaches the loop below and fails.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string plain;
    bool separator = false;
    bool digits = false;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        // A sign counts only as the first non-blank character. Either decimal mark becomes '.' so
        // strtod can read it, and a second mark fails, e.g. "1,2.3".
        if ((c == '-' || c == '+') && i == begin) {
            plain += c;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            plain += '.';
        } else if (c >= '0' && c <= '9') {
            digits = true;
            plain += c;
        } else {
            return false;
        }
    }
    // A lone sign or a lone mark has no digits and fails.
    if (!digits || plain.size() > 40)
        return false;
    value = std::strtod(plain.c_str(), nullptr);
    return std::isfinite(value);
}

bool TenthsFromTyped(const std::string& text, int32_t& tenths)
{
    double points = 0;
    if (!ReadTypedNumber(text, points))
        return false;
    // E.g. "12,34" gives 123.4, which rounds to 123 tenths.
    const int64_t rounded = Round(points * 10);
    if (rounded < -32767 || rounded > 32767)
        return false;
    tenths = static_cast<int32_t>(rounded);
    return true;
}

std::string TenthsText(int32_t tenths)
{
    return FloatToStrF(tenths / 10.0, TFloatFormat::ffFixed, 15, 1);
}

const char* PageItemUnitName(int unit)
{
    return unit == 1 ? "cm" : unit == 2 ? "mm" : "pt";
}

bool PictureLengthFromTyped(const std::string& text, int unit, int32_t& points)
{
    double value = 0;
    if (!ReadTypedNumber(text, value))
        return false;
    // E.g. 1 cm is 72 / 2.54 = 28.35 points, which rounds to 28.
    const double inPoints = unit == 1 ? value * 72.0 / 2.54 : unit == 2 ? value * 72.0 / 25.4 : value;
    // Checked before Round, so a value far out of range never reaches it; the second check catches
    // values inside the half-point slack that still round out of range.
    if (std::fabs(inPoints) > MaxPictureLength + 0.5)
        return false;
    const int64_t rounded = Round(inPoints);
    if (rounded < -MaxPictureLength || rounded > MaxPictureLength)
        return false;
    points = static_cast<int32_t>(rounded);
    return true;
}

std::string PictureLengthText(int32_t points, int unit)
{
    // Any unit other than 1 or 2 is shown as points.
    return PointsToUnitText(TFloatFormat::ffFixed, 5, 0, unit == 1 || unit == 2 ? unit : 0, points);
}

uint16_t PictureUnitCodes(int above, int height, int below)
{
    const auto code = [](int unit) { return static_cast<uint16_t>(unit >= 0 && unit <= 2 ? unit : 0); };
    // E.g. above 1, height 2 and below 0 give 1 | 8 | 0 = 9.
    return static_cast<uint16_t>(code(above) | code(height) << 2 | code(below) << 4);
}

int PictureUnitOf(uint16_t codes, int which)
{
    const int unit = codes >> (2 * which) & 3;
    // PictureUnitCodes never writes code 3; it reads as points.
    return unit == 3 ? 0 : unit;
}

int PageUnitDecimals(int unit)
{
    return unit >= UnitCentimetres ? 2 : 0;
}

std::string PageUnitText(double points, int unit)
{
    return FloatToStrF(ConvertPageUnit(UnitPoints, unit, points), TFloatFormat::ffFixed, 5, PageUnitDecimals(unit));
}

bool PagePointsFromTyped(const std::string& text, int unit, uint16_t& points)
{
    double value = 0;
    if (!ReadTypedNumber(text, value))
        return false;
    const double inPoints = ConvertPageUnit(unit, UnitPoints, value);
    // Values down to -0.5 pass only because they can still round to 0.
    if (inPoints < -0.5 || inPoints > MaxPagePoints + 0.5)
        return false;
    const int64_t rounded = Round(inPoints);
    if (rounded < 0 || rounded > MaxPagePoints)
        return false;
    points = static_cast<uint16_t>(rounded);
    return true;
}

std::string ConvertPageUnitText(const std::string& text, int from, int to)
{
    double value = 0;
    if (!ReadTypedNumber(text, value))
        return text;
    return FloatToStrF(ConvertPageUnit(from, to, value), TFloatFormat::ffFixed, 5, PageUnitDecimals(to));
}

} // namespace mvd
