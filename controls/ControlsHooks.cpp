/*
 * Holds one process-wide set of control hooks in a function-local static, first set to the system
 * beep; the reset puts that back.
 */
#include "ControlsHooks.h"

#include <QApplication>

namespace mvd {

namespace {

TControlsHooks NeutralControlsHooks()
{
    TControlsHooks hooks;
    hooks.Beep = [] { QApplication::beep(); };
    return hooks;
}

} // namespace

TControlsHooks& ControlsHooks()
{
    static TControlsHooks hooks = NeutralControlsHooks();
    return hooks;
}

void ResetControlsHooks()
{
    ControlsHooks() = NeutralControlsHooks();
}

void ControlsBeep()
{
    if (ControlsHooks().Beep)
        ControlsHooks().Beep();
}

} // namespace mvd
