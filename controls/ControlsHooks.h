// Calls of the controls into the program around them. The beep is a hook so
// that tests can count the refusals.
#pragma once

#include <functional>

namespace mvd {

struct TControlsHooks {
    // The system's default beep; neutral form QApplication::beep().
    std::function<void()> Beep;
};

TControlsHooks& ControlsHooks();
// Puts every controls hook back to its neutral form.
void ResetControlsHooks();
// Sounds the beep through the hook.
void ControlsBeep();

} // namespace mvd
