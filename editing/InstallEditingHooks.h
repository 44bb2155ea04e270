// Connects the model's editing hooks to the editing routines.
#pragma once

namespace mvd {

// Fills EditingHooks().FormatBar; the program entry calls it once.
void InstallEditingHooks();

} // namespace mvd
