// The connectors between lyric syllables of one verse.
#pragma once

#include "DrawContext.h"

namespace mvd {

struct TBar;
struct TPtrList;

// Draws the connectors from the preceding syllable of the verse to the
// syllable at elementIndex of bar and from it to the next one; true when the
// next syllable stands in the same line. columns is the line's TPtrList of
// TBarColumn. Until the columns carry their lyric anchors it finds no
// syllable and draws nothing.
bool DrawLyricToNextSyllable(TDrawContext c, TPtrList& columns, TBar& bar, int elementIndex, int barIndex,
    int staffIndex);

} // namespace mvd
