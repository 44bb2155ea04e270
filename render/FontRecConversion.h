// Conversion between the work's font descriptions and Qt fonts.
#pragma once

#include <QColor>
#include <QFont>

namespace mvd {

struct TFontRec;

// A font of the drawing platform: Qt keeps the colour apart from the font.
struct TPlatformFont {
    QFont Font;
    QColor Colour;
};

// Name, colour, size (stored as minus its absolute point size) and the three
// styles.
void FontRecFromFont(TFontRec& record, const TPlatformFont& font);
void FontRecToFont(const TFontRec& record, TPlatformFont& font);

} // namespace mvd
