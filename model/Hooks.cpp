#include "Hooks.h"

namespace mvd {

namespace {
TMainWindowHooks g_mainWindow;
TEditingHooks g_editing;
TMidiHooks g_midi;
TDialogHooks g_dialogs;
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

TDialogHooks& DialogHooks()
{
    return g_dialogs;
}

void ResetHooks()
{
    g_mainWindow = TMainWindowHooks();
    g_editing = TEditingHooks();
    g_midi = TMidiHooks();
    g_dialogs = TDialogHooks();
}

} // namespace mvd
