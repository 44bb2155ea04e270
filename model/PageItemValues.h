// What the page-item and page-settings dialogs read from their edits: typed
// numbers with either decimal mark, converted from their unit and limited to
// the fields that keep them.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

// A number as typed: blanks around, an optional sign, digits with at most
// one "," or "." among them. False for anything else, the empty text too.
bool ReadTypedNumber(const std::string& text, double& value);

// Spaces and indents are kept in tenths of a point and written in 16 bits.
constexpr double MaxTenthsPoints = 3276.7;
// Picture lengths are whole points written in 16 bits.
constexpr int32_t MaxPictureLength = 32767;
// Page lengths and margins are unsigned 16-bit points.
constexpr int32_t MaxPagePoints = 65535;

// Typed points as tenths of a point (rounded, halves to even); false for no
// number or one beyond +-3276.7 pt.
bool TenthsFromTyped(const std::string& text, int32_t& tenths);
// Tenths of a point shown as points with one decimal.
std::string TenthsText(int32_t tenths);

// Page-item units: 0 "pt", 1 "cm", 2 "mm".
const char* PageItemUnitName(int unit);
// A length typed in a page-item unit as whole points; false for no number
// or one beyond +-32767 pt.
bool PictureLengthFromTyped(const std::string& text, int unit, int32_t& points);
// Whole points shown in a page-item unit, no decimals.
std::string PictureLengthText(int32_t points, int unit);
// The unit-code word of a picture: two bits each, space above in bits 0-1,
// the height in 2-3, space below in 4-5.
uint16_t PictureUnitCodes(int above, int height, int below);
enum : int { PictureUnitAbove = 0, PictureUnitHeight = 1, PictureUnitBelow = 2 };
int PictureUnitOf(uint16_t codes, int which);

// Page units: 0 "pt", 1 "mm", 2 "cm", 3 "in"; pt and mm without decimals,
// cm and in with two.
int PageUnitDecimals(int unit);
// Points shown in a page unit.
std::string PageUnitText(double points, int unit);
// A page value typed in a page unit as whole points (rounded, halves to
// even); false for no number, a negative one or one beyond 65 535 pt.
bool PagePointsFromTyped(const std::string& text, int unit, uint16_t& points);
// A typed page value shown again in another unit; the text itself when it
// is no number.
std::string ConvertPageUnitText(const std::string& text, int from, int to);

} // namespace mvd
