// The main-window commands that depend on the view shown, and the caption
// and picture of the keyboard-layout button. One table, so that the view
// switch and the main window's action registry agree on the commands: the
// main window maps each caption onto its action. Texts are Windows-1252.
#pragma once

#include <span>
#include <string>

namespace mvd {

enum class TViewScope { LayoutOnly, ConceptOnly, Always };

struct TViewCommand {
    const char* Caption;
    TViewScope Scope;
};

std::span<const TViewCommand> ViewCommands();
bool ViewCommandEnabled(TViewScope scope, bool layoutShown);

// The recall command of memory slot 1..6 ("Abruf Speicher n"): in a layout
// only a slot whose first entry holds symbols alone can be recalled.
std::string MemorySlotRecallCaption(int slot);
bool MemorySlotRecallEnabled(int slot, bool layoutShown);

struct TKeyLayoutButton {
    const char* Caption;
    const char* ImageAction; // the action whose picture the button shows; nullptr none
};
TKeyLayoutButton KeyLayoutButton(int keyLayout);

} // namespace mvd
