// Automatic formatting of one bar by a format set: the driver that runs the
// steps of the set's codes in their fixed order, and the steps it carries
// out itself.
#pragma once

#include "FormatSet.h"

#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;

// Runs the steps of the codes the set holds in this order, whatever the
// order or repetition of the codes: 20, 22, 21, 23, 9, 16, 12, 1, 3, 2, 25,
// beaming (11, 15, 24), 5, beam slopes (6, 7, 19), 8, 17, 18, 4, 13, 26,
// 27, 28, 10, 14, 29, 30, 31, 32, 33, 34. Acts on the active work; a bar
// that lies in no voice of it is formatted without the steps that follow
// slurs into later bars.
void FormatBar(TBar* bar, const TFormatSet& set);

// The bars FormatBar may change, the bar itself first: the bars holding the
// ends of slurs that start in the bar, and with code 34 the bars holding
// references to its notes. Callers record their undo entry over these.
std::vector<TBar*> BarsFormattingMayChange(TBar* bar, const TFormatSet& set);

// Fixed space in front of a note from its accidental, accidental bracket and
// a head mirrored to the left, 0..255.
int DefaultSpaceBefore(TScoreElement* note);

} // namespace mvd
