// Stand-ins until the note-entry engine lands: they say so in the status bar
// and report that nothing changed, so no caller records or refreshes for an
// edit that did not happen.
#include "InputCommand.h"

#include "Hooks.h"

#include <string>

namespace mvd {

TInputCommandResult ApplyInputCommand(int32_t code, int32_t, int, int)
{
    MainWindowHooks().warnung("Noch nicht verf\xFC" "gbar: Befehl " + std::to_string(code));
    return {};
}

int ResetInputCursorState()
{
    return 0;
}

} // namespace mvd
