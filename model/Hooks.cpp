#include "Hooks.h"

namespace mvd {

namespace {
TMainWindowHooks g_mainWindow;
TEditingHooks g_editing;
} // namespace

TMainWindowHooks& MainWindowHooks()
{
    return g_mainWindow;
}

TEditingHooks& EditingHooks()
{
    return g_editing;
}

void ResetHooks()
{
    g_mainWindow = TMainWindowHooks();
    g_editing = TEditingHooks();
}

} // namespace mvd
