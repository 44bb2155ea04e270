#include "Hooks.h"

namespace mvd {

namespace {
TMainWindowHooks g_mainWindow;
TEditingHooks g_editing;
TWorkFileHooks g_workFile;
} // namespace

TMainWindowHooks& MainWindowHooks()
{
    return g_mainWindow;
}

TEditingHooks& EditingHooks()
{
    return g_editing;
}

TWorkFileHooks& WorkFileHooks()
{
    return g_workFile;
}

void ResetHooks()
{
    g_mainWindow = TMainWindowHooks();
    g_editing = TEditingHooks();
    g_workFile = TWorkFileHooks();
}

} // namespace mvd
