/*
 * Connects the model's editing hooks to the editing routines, so model code reaches bar
 * formatting, clef lookup, removal, shifts, symbol entry and layout bar upkeep through
 * EditingHooks().
 */
#include "InstallEditingHooks.h"

#include "BarFormatting.h"
#include "ClefAtPosition.h"
#include "ElementRemoval.h"
#include "ElementShifts.h"
#include "Hooks.h"
#include "LayoutBarUpkeep.h"
#include "ProcessState.h"
#include "SymbolEntry.h"

namespace mvd {

void InstallEditingHooks()
{
    EditingHooks().FormatBar = [](TBar* bar, const uint8_t* formatSet) {
        // A null format set leaves the bar as it is.
        if (formatSet)
            FormatBar(bar, FormatSetFromBytes(formatSet));
    };
    EditingHooks().ClefAtPosition = ClefAtPosition;
    EditingHooks().RemoveElementWithDependants = RemoveElementWithDependants;
    EditingHooks().RebeamGraceNotes = RebeamGraceNotes;
    // The input template goes back to the default note.
    EditingHooks().ResetInputTemplate = [] { Entry.InputTemplate = DefaultNote; };
    EditingHooks().SetEntryVariant = [](int variant) { Entry.EntryVariant = variant; };
    EditingHooks().ShiftElementByKey = ShiftElementByKey;
    EditingHooks().EnterSymbol = EnterSymbol;
    // Keeps layout bar entries in step with inserted bars.
    EditingHooks().InsertBarInLayout = InsertBarInLayout;
    EditingHooks().RemoveBarFromLayouts = RemoveBarFromLayouts;
}

} // namespace mvd
