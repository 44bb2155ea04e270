// Moving the input cursor to another staff of the shown system while
// keeping its time position.
#pragma once

namespace mvd {

// Adds step to the cursor staff, or takes it as the staff index when
// absolute is set; the index is clamped to the staves shown.
void StepCursorToStaff(int step, bool absolute);

} // namespace mvd
