// The connectors between lyric syllables of one verse: a centred hyphen, a
// row of spaced hyphens or an extender line of underscores.
#pragma once

#include "DrawContext.h"

#include <cstdint>
#include <string_view>

namespace mvd {

struct TBar;
struct TBarColumn;
struct TBarColumnList;
struct TLyricAnchor;

// Draws the connectors from the preceding syllable of the verse to the
// syllable at elementIndex of bar and from it to the next one; true when the
// next syllable stands in the same line (the caller then drops the
// syllable's own connector characters).
bool DrawLyricToNextSyllable(TDrawContext c, TBarColumnList& columns, TBar& bar, int elementIndex, int barIndex,
    int staffIndex);

// Whether the syllable of a column's lyric anchor asks for a connector to
// the next syllable of its verse (or, with none in the line, to the line's
// end): it ended in a hyphen or an extender when the column was laid out,
// as the picture drawn since shows it.
bool SyllableLeadsOn(const TBarColumn& column, const TLyricAnchor& anchor);

// x0 and x1 the centres of the two syllables, kind 0 one hyphen, 1 an
// extender, 2 spaced hyphens, y the baseline. Leaves the alignment at the
// syllable's.
void DrawLyricConnector(TDrawContext& c, int32_t x0, std::string_view syllable, int kind, int32_t y,
    std::string_view next, int32_t x1);

} // namespace mvd
