// Changing one element in place from the keyboard or the mouse: moving it
// up or down, turning it to its other side, joining or splitting the beam
// at the cursor.
#pragma once

namespace mvd {

struct TBar;
struct TScoreElement;

// code 105, 106 (up, down), 142, 143 (fine), or 255 with a dragged delta
// in staff steps.
void ShiftElementByKey(int code, TScoreElement* e, double delta);
// changed is set for notes.
void FlipElementSide(TBar* bar, int index, bool& changed);
// Works on the cursor element.
void ToggleBeamAtCursor();

} // namespace mvd
