// Signs that belong to a staff rather than to a voice's rhythm: clefs, key
// and time signatures, barlines and barline columns, the brackets and braces
// that join staves, voltas and multi-bar rests, and two measures of a line.
// y is always the staff's bottom line.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <cstdint>

namespace mvd {

struct TBar;
struct TBarColumn;
struct TSystemDef;

// clefCode: bits 0-4 the clef, bit 6 octave up, bit 7 octave down.
void DrawClef(TDrawContext c, int clefCode, int32_t x, int32_t y);

// The music-font glyph of a clef (0: the clef has none) and the staff step
// its glyph stands on, counted from the bottom line, negative up.
struct TClefGlyph {
    uint8_t Glyph = 0;
    int Steps = 0;
};
TClefGlyph ClefGlyph(int clefCode);
// How many steps below the bottom line the octave sign under a clef code
// (bit 7) reaches; 0 for a clef without one.
int ClefOctaveSignDepth(int clefCode);

// key: 8 none, 0..7 flats (8 - key), 9..15 sharps (key - 8). limit is a key
// whose signs are left out; naturals draws natural signs in their places.
// Returns the x after the signature.
int32_t DrawKeySignature(TDrawContext c, int32_t x, int32_t y, int limit, int key, int clef, bool naturals,
    int32_t step, int32_t unit);

// form 0 numbers, 1 common time, 2 alla breve; display 0 numerator over
// denominator, 1 the denominator as a note, else the numerator alone;
// mensural draws a mensuration sign with the digit of display bits 0-2.
int32_t DrawTimeSignature(TDrawContext c, int32_t x, int32_t y, int form, int numerator, int denominator,
    int display, int32_t step, int32_t unit, bool mensural);

// One barline sign on one staff; barline codes as GlyphTables.h takes them.
void DrawVerticalSymbol(TDrawContext c, int barlineCode, int32_t x, int32_t y, int staffLineStyle);
// A barline of glyph pieces over a height: positive runs up from y, negative
// down; size is the staff step of that staff.
void DrawGlyphColumn(TDrawContext c, int barlineCode, int32_t x, int32_t y, int32_t height, int32_t size,
    bool slashes);
// "/" glyphs two steps apart, centred in the height above y.
void DrawStackedSlashes(TDrawContext c, int32_t x, int32_t y, int32_t step, int32_t height);

enum : int { JoinStartLine = 2, JoinBrace = 3, JoinSquareBracket = 4 };

// force -1 sets the staff size even when it equals the size in force.
void DrawSystemBracket(TDrawContext c, const TBarColumn* column, int force, int kind, int32_t size,
    int32_t bottomY, int32_t topY, int32_t x);
// How far left of the x it is drawn at the ink of a bracket or brace of
// staves of the size reaches (model units): the bracket's glyphs, placed
// by the head shift of a black head as wide as glyphWidthBlack gives it
// (see GlyphWidthBlack), the brace's tip.
int32_t SystemBracketReach(int kind, int32_t size, int32_t glyphWidthBlack);

// flags: bit 0 left stroke, bit 1 line, bit 2 right stroke; flags div 8 the
// label (1 "1.", 2 "2.", 3 and above the bar's text line textIndex).
void DrawVoltaBracket(TDrawContext c, TBar* bar, int32_t leftX, int32_t step, int fontId, int textIndex,
    int flags, int32_t height, int32_t raise, int32_t y, int32_t rightX);

// count 0 or more: church rests; below 0: a bar with end strokes. Counts
// beyond 1 in size carry their number above.
void DrawMultiBarRest(TDrawContext c, int32_t leftX, int32_t thickness, int32_t unit, int32_t step,
    int32_t count, int32_t y, int32_t rightX);

// Room from a line's first column start to where its music begins; on the
// concept sheet it ends with ConceptLeadRoom.
int32_t GetBarContentOffset(const TBarColumn* column, const TSystemDef* sheet);
// The room the concept view leaves between the double line after its line
// start and the first column: what the column keeps less at its start than
// a new bar keeps (a work converted from an older version keeps none).
int32_t ConceptLeadRoom(const TBarColumn& column);
// The largest bar index over the voices of the sheet's staves.
int32_t GetMaxBarIndex(const TSystemDef* sheet);

} // namespace mvd
