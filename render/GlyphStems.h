// Stems built from music-font pieces: long stems from seven-step pieces,
// short ones from half-step pieces, for single notes and for the inner notes
// of a beam group.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <cstdint>

namespace mvd {

struct TBar;
struct TScoreElement;

// A stem of length staff steps (negative up, positive down) from (x, y);
// style is the note's value code: longa, brevis and whole (2 or less) take
// the long pieces 160/161, the others "l"/"|" and the short pieces "M"/"N",
// which only they have. Leaves the canvas font in colour.
void DrawGlyphStem(TDrawContext c, int32_t x, int32_t y, TColour colour, bool noFirstPiece, int style,
    int32_t step, int32_t sizePercent, double length);

// The stem of note n ending on the straight beam from the group's first note
// to its last; each note comes with its staff's bottom-line y and its x, the
// two ends with their stem lengths (staff steps) as beam offsets.
void DrawBeamedStems(TDrawContext c, TBar* bar, TColour colour, TScoreElement* first, int32_t firstY,
    int32_t firstX, double firstOffset, TScoreElement* last, int32_t lastY, int32_t lastX, double lastOffset,
    TScoreElement* note, int32_t noteY, int32_t noteX, int32_t headWidth, int32_t sizePercent);

} // namespace mvd
