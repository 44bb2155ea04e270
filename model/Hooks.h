// Calls from the model into the parts of the program built above it (main
// window, editing). Each hook starts neutral: it does nothing and
// returns the neutral result. The program entry fills them; tests fill them
// with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
struct TWork;

// Services of the main window. Texts are Windows-1252 bytes.
struct TMainWindowHooks {
    // Short notice in panel 4 of the status bar; an empty text clears it.
    std::function<void(const std::string&)> warnung = [](const std::string&) {};
    // Information box with OK.
    std::function<void(const std::string&)> ShowMessage = [](const std::string&) {};
    // String table of the program's resources.
    std::function<std::string(int)> LoadResString = [](int) { return std::string(); };
    // Path of a shell folder of the current user, without trailing separator.
    std::function<std::string(int)> SpecialFolderPath = [](int) { return std::string(); };
};

// Editing operations the model calls back into.
struct TEditingHooks {
    // A bar was inserted at index bar of the voice: the layout's system
    // lines move their bar references along.
    std::function<void(int layout, int voice, int bar)> InsertBarInLayout = [](int, int, int) {};
    // The bar at index bar of the voice is about to leave it: every layout
    // drops its entries.
    std::function<void(int voice, int bar)> RemoveBarFromLayouts = [](int, int) {};
    // Removes an element with everything that depends on it.
    std::function<void(TBar* bar, int index)> RemoveElementWithDependants = [](TBar*, int) {};
    // Clef in force at a position of a bar; neutral: the bar's own clef.
    std::function<int(TBar* bar, int position)> ClefAtPosition;
};

TMainWindowHooks& MainWindowHooks();
TEditingHooks& EditingHooks();

// Puts every hook back to its neutral form.
void ResetHooks();

} // namespace mvd
