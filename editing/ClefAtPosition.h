#pragma once

namespace mvd {

struct TBar;

// The clef in force at a position of the bar: the last clef change whose
// position (one unit later when it is placed after its note) is at most the
// position, else the bar's own clef. 255 counts every change inside the bar;
// 2046 also one placed at the bar end, which the next bar starts with.
int ClefAtPosition(TBar* bar, int position);

} // namespace mvd
