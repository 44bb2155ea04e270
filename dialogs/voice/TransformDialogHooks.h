// Puts the transposition and accordion-tablature dialogs behind their
// DialogHooks() members.
#pragma once

namespace mvd {

void InstallTransformDialogHooks();

} // namespace mvd
