// What a page sets by a staff drawn with one line (the bar's staff-line
// style "Rhythmus 1zg", its line the middle one of five): the signs that
// stand over and under the staff rather than at a note measure from that
// line, not from the five lines the heights count from.
#pragma once

namespace mvd {

struct TBar;
struct TScoreElement;

// Whether the bar draws its staff as one line.
bool IsOneLineStaff(const TBar* bar);

// The height in staff steps (16 the bottom line of five, 20 the middle) at
// which the page draws the symbol e of bar: its own, except for a sign over
// or under a one-line staff (texts, dynamics, pedal marks, chord symbols,
// hairpins and note brackets, not verses). Such a sign keeps the distance
// it has from the five lines and the notes' ink beyond them from the one
// line and that ink: it moves towards the line by the room the missing
// lines leave free where it stands. A tuplet number without a line over a
// beamed group stands by the group's beam, on whichever side that is.
double SignHeight(const TBar* bar, TScoreElement* e);

} // namespace mvd
