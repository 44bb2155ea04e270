#include "Hooks.h"

namespace mvd {

namespace {
TMainWindowHooks g_mainWindow;
TEditingHooks g_editing;
TMidiHooks g_midi;
} // namespace

TMainWindowHooks& MainWindowHooks()
{
    return g_mainWindow;
}

TEditingHooks& EditingHooks()
{
    return g_editing;
}

TMidiHooks& MidiHooks()
{
    return g_midi;
}

void ResetHooks()
{
    g_mainWindow = TMainWindowHooks();
    g_editing = TEditingHooks();
    g_midi = TMidiHooks();
}

} // namespace mvd
