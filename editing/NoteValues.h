// Keeping a bar consistent when note entry changes a value or inserts a
// single note: values with dots, fitting into the room of a layer, chords,
// beam groups next to a changed note, grace notes, and the entry state.
#pragma once

namespace mvd {

struct TBar;
struct TScoreElement;

// A second press of the element's own value cycles its dots.
void ApplyNoteValue(TBar* bar, int index, int value);
// index: the element's index in the cursor bar, -1 for the entry template.
bool FitValueIntoLayer(TBar* bar, int length, int layer, TScoreElement* e, int index);
// target takes the longest value (dots included) not longer than length;
// false when even the shortest is longer.
bool SetLongestValueWithin(double length, TScoreElement* target);
// oldDuration: the duration the note at index had before its change.
void SyncChordNoteAttributes(TBar* bar, int index, double oldDuration);
void CloseBeamGroupBefore(TBar* bar, int layer, int position);
void OpenBeamGroupAfter(TBar* bar, int layer, int position);
// mode 5 before the main note, 8 after it; index comes back as the grace
// note's index in the cursor bar.
void InsertGraceNotes(int step, int& index, TBar* bar, int mode);
// Resets the entry state; the length of a bar under the time signature in
// force at the cursor bar.
int ResetInputCursorState();
void ResetElementFormatting(TScoreElement* e);

} // namespace mvd
