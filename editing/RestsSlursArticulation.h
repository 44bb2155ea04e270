// Vertical places of rests, and the side, shape and distance of slurs and
// of the marks staccato (76), accent (77) and portato stroke (78).
#pragma once

namespace mvd {

struct TBar;

// The rest at index, or every rest when index is negative: height 0 takes
// the height from the parameter set's table, any other value is the place.
void FormatRestHeights(TBar* bar, int index, int height);
void FormatSlurSides(TBar* bar);
void FormatSlurShape(TBar* bar);
void FormatArticulationDistance(int kind, TBar* bar);
// index 0: every mark of the bar; index k > 0: the elements k - 1 and k.
void FormatArticulationCollision(TBar* bar, int index);
void SeparateSlurFromArticulation(TBar* bar);

} // namespace mvd
