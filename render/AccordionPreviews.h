// Small drawings of the transposition dialog and the accordion instrument
// editors: a note with its accidental and ledger lines, a key signature as
// the score places it, and the button layout of an accordion.
#pragma once

#include <cstdint>

namespace mvd {

class TCanvas;
struct TAccordionInstrument;

// Accidental 0 none, 1 double sharp, 2 sharp, 3 natural, 4 flat, 5 double
// flat; staff position 24 is the top line. Glyphs in the canvas's music
// font, scaled by its height.
void DrawPreviewNote(TCanvas& canvas, int accidental, int position, int top, int x);
// count sharps (negative: flats) where the score's key signature in that
// clef puts them; a negative clef draws nothing.
void DrawKeySignatureGlyphs(TCanvas& canvas, int clef, int count, int y, int x);
// Name, row keys and every button with its tone names, scaled by scale;
// returns the y below the drawing.
int DrawAccordionKeyboard(TCanvas& canvas, const TAccordionInstrument& instrument, double scale, int y, int x);

} // namespace mvd
