// Which music-font code draws which sign. Codes outside the tables never read
// past them: each lookup names the glyph it shows instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mvd {

// Value codes: -1 maxima, 0 longa, 1 brevis, 2 whole, 3 half, 4 quarter,
// 5..9 eighth to 128th. A positive stem length points down.

// Maxima take the longa glyph, value codes above 9 the 128th's, head types
// outside 0..19 the black head 207. Types 17 to 19 have no glyph (0).
uint8_t HeadGlyph(int headType, int valueCode, int32_t stemLength);

// The flag of a stemmed value (eighth and shorter; half and quarter have
// entries that are never drawn); 0 for values without one.
uint8_t FlagGlyph(int valueCode, int32_t stemLength);

// Maxima take the longa rest, value codes above 9 the 128th rest.
uint8_t RestGlyph(int valueCode);

// Accidental codes 6, 7 and 8 draw a natural followed by a sharp, flat or
// natural; every other code one glyph (Second is 0). Small heads have no signs
// of their own for 9 and 10 and show the normal ones; unknown codes are blank.
struct TAccidentalGlyphs {
    uint8_t First = 32;
    uint8_t Second = 0;
};
TAccidentalGlyphs AccidentalGlyphs(int accidentalCode, bool smallHead);

// Staff step of a key signature's first accidental by clef code; clef codes
// outside 0..11 take the table's spare entry.
int KeySignatureStartStep(int clefCode);

// Dynamics letters with every letter group replaced by its single glyph;
// empty when a letter is none of "pmfrsz", which the font has no sign for.
std::string DynamicsGlyphs(std::string_view letters);

enum class TBarlineAlign : uint8_t { Start, Right, Centred };

struct TBarlineGlyphs {
    uint8_t First = 0; // 0: nothing is drawn
    uint8_t Overlay = 0;
    uint8_t Repeated = 0; // down through further staves
    TBarlineAlign Align = TBarlineAlign::Start;
};

// Barline codes as the bar holds them, negated for the barline at a bar's
// start, and the combined repeats 87, 144 and 145.
TBarlineGlyphs BarlineGlyphs(int barlineCode);

} // namespace mvd
