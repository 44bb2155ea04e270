// Notes and rests from pitch keys, the rest key and MIDI keys at the input
// cursor: into the first layer with room (write mode), at the cursor
// (insert mode), into the chord at the cursor, on into the next bar; pitch
// changes of the selection in view mode; grace notes.
#pragma once

#include <cstdint>

namespace mvd {

struct TInputCommandResult;

// Staff step of a pitch key (mode 0) or MIDI key (mode 3) at the cursor.
int32_t PitchFromInputKey(int code, int mode);
// chordFlag: ChordEntry, or for a MIDI key the toggle or the chord of the
// keys held; recomputed from the layer count afterwards.
void EnterNoteOrRest(int code, int mode, int layout, bool& chordFlag, TInputCommandResult& result);

} // namespace mvd
