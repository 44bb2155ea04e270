// Which bars of a voice the system lines of a layout show.
#pragma once

namespace mvd {

// The first system line of the layout showing the bar of the voice, as item
// index and bar-entry index; false when none does.
bool FindSystemLineOfVoice(int layout, int voice, int bar, int& item, int& entry);
// On a page, the current item goes to the system line that shows the
// cursor's bar when it is a system line that does not (a step put the
// cursor elsewhere, or a bar went to another line): the cursor keys and the
// marks work in the cursor's line.
void PutLineItemAtCursorBar();
// Nearest bar of the voice that a system line of the layout shows, at or
// after the bar (at or before it when searching backwards); -1 when none.
int NearestShownBar(int layout, int voice, int bar, bool backwards);

} // namespace mvd
