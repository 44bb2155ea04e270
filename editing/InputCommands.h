// Every command a key, the symbol dialog, a mode switch or a MIDI key asks
// of the score at the input cursor.
#pragma once

#include <cstdint>

namespace mvd {

struct TInputCommandResult {
    bool Changed = false; // the work was changed
    bool Refresh = false; // the caller refreshes the command state
    // Bars besides the cursor bar changed: the caller drops the computed
    // view rather than re-laying out the cursor bar.
    bool OtherBars = false;
    // Widths changed everywhere (relative note places): the caller
    // computes the view anew.
    bool Recompute = false;
};

// variant: -1, or the glyph variant of a symbol inserted; mode: 0, or 3 when
// the code is a MIDI key; layout: -1, or the layout that entered notes and
// symbols belong to.
TInputCommandResult ApplyInputCommand(int32_t code, int32_t variant, int mode, int layout);

} // namespace mvd
