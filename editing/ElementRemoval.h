// Removing one element of a bar together with what depends on it, and the
// upkeep that removal needs: grace-note beams, clefs carried to later bars.
#pragma once

#include "ClefAtPosition.h"

namespace mvd {

struct TBar;

// Removes the element at index and its dependants: a chord note's marks at
// its step, a lone note's symbols (the later notes of its layer close the
// gap), a lone grace note's column; removed metre, clef and key changes
// stop acting on the following bars and give back their space. Freed
// elements leave every selection. An index outside the bar raises
// EListError.
void RemoveElementWithDependants(TBar* bar, int index);

// Beam states of the grace notes of the layer at the whole position: one
// column keeps its own flag, several are beamed from the first to the last;
// in a grace chord only the note at the stem end carries the state.
void RebeamGraceNotes(TBar* bar, int position, int layer);

// Carries clef to the bars after bar (an index of the voice) up to and
// including the next bar holding a clef change; elements of bar itself are
// looked at from elementIndex on, and a change there keeps the later bars.
// The start bar keeps its own clef (its header is the clef at its start);
// a bar that starts a section keeps its clef and ends the walk.
void PropagateClef(int voice, int bar, int elementIndex, int clef);

} // namespace mvd
