// Keeping a bar consistent when note entry changes a value or inserts a
// single note: values with dots, fitting into the room of a layer, chords,
// beam groups next to a changed note, grace notes, and the entry state.
#pragma once

namespace mvd {

struct TBar;
struct TScoreElement;

// A second press of the element's own value cycles its dots; the entry
// template takes the value chosen, before any fitting into the layer.
void ApplyNoteValue(TBar* bar, int index, int value);
// Shortens the element's value to the room left in its layer (length: the
// bar's nominal length, the position just past its last unit); the value
// it takes never lasts longer than that room. False when no value fits.
// index: the element's index in the cursor bar, -1 for the entry template.
bool FitValueIntoLayer(TBar* bar, int length, int layer, TScoreElement* e, int index);
// The entry template's fit: as above, and where no plain or dotted value
// fits, the value of a tuplet of the layer that fills the room exactly
// (the template takes that tuplet). The room an unfinished tuplet leaves
// is filled by such a value only: false when none fills it.
bool FitEnteredValueIntoLayer(TBar* bar, int length, int layer, TScoreElement* e);

// The value chosen for the notes to come (by a digit, the value dialog or
// the notes typed before): a note cut to the room left in its layer is cut
// alone, and the template gets the value chosen back for the notes after it.
struct TChosenValue {
    explicit TChosenValue(TScoreElement& e);
    // Whether the element's value, dots or tuplet differ from the chosen ones.
    bool CutIn(TScoreElement& e) const;
    // Value, dots, dot distance and tuplet, and the beam state of the value.
    void GiveTo(TScoreElement& e) const;

    int Value = 0;
    int Dots = 0;
    int DotDistance = 0;
    int TupletNumber = 1;
    int TupletBase = 2;
};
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
