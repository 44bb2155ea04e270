// The note-entry engine's entry points as the main window calls them.
#pragma once

#include <cstdint>

namespace mvd {

struct TInputCommandResult {
    bool Changed = false; // the work changed
    bool Refresh = false; // the command state needs a full refresh
};

// Applies a command code at the input cursor; variant -1 is no value, mode 0
// a key command, layout the layout index for symbols (-1 all).
TInputCommandResult ApplyInputCommand(int32_t code, int32_t variant, int mode, int layout);

// Resets the engine's input cursor for the cursor bar.
int ResetInputCursorState();

} // namespace mvd
