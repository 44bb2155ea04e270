// The work's percussion table as the imports fill it: the key a note of a
// percussion voice sounds by its staff step and note head. It is the table
// the work-parameter dialog edits (model/PercussionRows.h); a place no row
// names sounds its pitch under the percussion clef. No Qt.
#pragma once

#include "PercussionRows.h"

#include <optional>
#include <vector>

namespace mvd {

struct TWorkHeader;

// The key the table gives the place; -1 where no row names it.
int PercussionTableKey(const TWorkHeader& header, const TPercussionPlace& place);
// The place of the first row that sounds the key.
std::optional<TPercussionPlace> PercussionTablePlace(const TWorkHeader& header, int key);

enum class TPercussionRow {
    Present, // a row gives the place that key already
    Added, // a free row now does
    Taken, // a row gives the place another key
    Full, // every row the dialog keeps is in use
    Unstorable, // the place or the key does not fit a row
};
TPercussionRow AddPercussionRow(TWorkHeader& header, const TPercussionPlace& place, int key);

// The places with the other heads drawn exactly like this one, so that an
// instrument can take a row of its own there, in the order they are taken:
// for a normal head the head without ledger lines inside the staff and, in
// a percussion voice (a plain voice draws its tail), the psalm head; for
// the cross the x head; none for the others.
std::vector<TPercussionPlace> PercussionLookAlikes(const TPercussionPlace& place, bool percussionVoice);
// The place as a reader sees it: a look-alike's the place it looks like.
TPercussionPlace PercussionDrawnAs(const TPercussionPlace& place);

// A table without rows.
void ClearPercussionTable(TWorkHeader& header);

// The key a place sounds under the percussion clef without a row, in a
// bar of the key byte (8 without signature).
int PercussionPitchOfPlace(const TPercussionPlace& place, int keyByte = 8);

// Where drum notation usually writes a General MIDI drum key on the
// five-line staff; none for keys outside the standard drum kit.
std::optional<TPercussionPlace> StandardDrumPlace(int key);

// Where a drum key without a row of its own goes: on the step its pitch
// has under the percussion clef, with the first head that neither a row
// nor the usual place of another drum key claims there.
TPercussionPlace PitchDrumPlace(const TWorkHeader& header, int step, int key);

// The places an instrument written where another one stands may take
// instead, nearest first: the other heads of its kind on its step (a
// cross head the other crosses, any other head the ones that name no
// instrument: never a cymbal's cross unless it is written with one), then
// the steps above and below it, each with its own head first. Drawn heads
// only.
std::vector<TPercussionPlace> PercussionPlacesNear(const TPercussionPlace& place);

} // namespace mvd
