/*
 * Holds one set of each hook kind at file scope and hands out references, so the program entry or
 * a test fills the same objects that every model call reads. ResetHooks assigns freshly built sets
 * back.
 */
#include "Hooks.h"

#include "Settings.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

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

std::string ChooserStartFolder(const std::string& folder)
{
    const auto isFolder = [](const std::string& path) {
        std::error_code ignored;
        // The error code keeps a failed check from throwing; it simply counts as no folder.
        return !path.empty() && path.front() == '/' && std::filesystem::is_directory(FsPath(path), ignored);
    };
    if (isFolder(folder))
        return WithTrailingSlash(folder);
    const char* home = std::getenv("HOME");
    if (home && isFolder(home))
        return WithTrailingSlash(home);
    return "/";
}

std::string AskForFile(TFileChoice choice)
{
    // The choice is taken by value, so the caller's folder stays as it was.
    choice.Folder = ChooserStartFolder(choice.Folder);
    return MainWindowHooks().ChooseFile(choice);
}

void ResetHooks()
{
    g_mainWindow = TMainWindowHooks();
    g_editing = TEditingHooks();
    g_midi = TMidiHooks();
    g_dialogs = TDialogHooks();
}

} // namespace mvd
