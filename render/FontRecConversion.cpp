/*
 * Copies a font's name, colour, point size and its italic, bold and underline styles between the
 * stored font record and a Qt font paired with its colour, in either direction.
 */
#include "FontRecConversion.h"

#include "FontRec.h"
#include "TextCodec.h"

#include <cmath>

namespace mvd {

namespace {

// Font colours are stored as 0x00BBGGRR.
uint32_t ToColorRef(const QColor& c)
{
    // Red in the low byte, blue in the third: red 0x12, green 0x34, blue 0x56 gives 0x00563412.
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

QColor FromColorRef(uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

uint8_t Style(bool on)
{
    return on ? FontStyleOn : 0;
}

} // namespace

void FontRecFromFont(TFontRec& record, const TPlatformFont& font)
{
    record.Name = FromQString(font.Font.family()).substr(0, MaxFontNameLength);
    record.Colour = ToColorRef(font.Colour);
    // A font sized in pixels reports a negative point size, which is stored as 0.
    const double points = font.Font.pointSizeF() > 0 ? font.Font.pointSizeF() : 0.0;
    // Rounded, then always stored as zero or below: 11.6 points gives -12.
    record.Size = -std::abs(static_cast<int32_t>(std::lround(points)));
    record.Italic = Style(font.Font.italic());
    record.Bold = Style(font.Font.bold());
    record.Underline = Style(font.Font.underline());
}

void FontRecToFont(const TFontRec& record, TPlatformFont& font)
{
    font.Font.setFamily(ToQString(record.Name));
    const int points = std::abs(record.Size);
    // A stored size of zero leaves the font's current point size as it was.
    if (points > 0)
        font.Font.setPointSize(points);
    font.Font.setItalic(record.Italic != 0);
    font.Font.setBold(record.Bold != 0);
    font.Font.setUnderline(record.Underline != 0);
    font.Colour = FromColorRef(record.Colour);
}

} // namespace mvd
