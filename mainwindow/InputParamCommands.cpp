// "Eingabeparameter...": the dialog changes the parameter set page by page
// and has no undo entry; afterwards everything that reads the set at
// build time is built again, after OK and "Abbrechen" alike, since pages
// left before "Abbrechen" and a loaded set stay in force.
#include "EingabeparamForm.h"
#include "MainWindow.h"

namespace mvd {

void Tgrundwindow::EingabeparamActnExecute()
{
    if (Modes.CommandBusy)
        return;
    ShowInputParameters(this);
    ClearKeyboardShapes();
    BuildKeyboardShapes();
    anzeige_aktualisieren();
    SetInputMode(Modes.InputMode, Entry.EntryVariant, -1, 0);
    RebuildPercussionActions();
}

} // namespace mvd
