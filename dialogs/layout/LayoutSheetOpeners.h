// Opening the layout-sheet editor: on a sheet of a layout being built or a
// template sheet (the sheet's own rows), for "Layoutbogen bearbeiten..." on
// the sheet of the current system line, and for the concept display.
#pragma once

class QWidget;

namespace mvd {

struct TSystemDef;
struct TWork;

// Shows the editor on the sheet, acting on the sheet's own rows: insertions,
// removals and the toggles stay even after "Abbrechen"; the other fields and
// the row order reach the sheet on OK. True on OK.
bool ShowLayoutSheetEditor(QWidget* parent, TWork& work, TSystemDef& sheet, bool templateSheet);

// "Layoutbogen bearbeiten...": the sheet of the first bar entry of the
// current system line, on fresh copies, one undo entry when the sheet
// changed; afterwards the layout's lines, page breaks and view are brought
// up to date. False when the work was left untouched (no sheet, Cancel, or
// OK on an unchanged sheet, and no font changed meanwhile).
bool EditCurrentLayoutSheet(QWidget* parent);

// "Konzeptdarstellung ändern...": the concept sheet and the tuplet labels
// of the concept view, one whole-work undo entry on OK. False when the work
// was left untouched (Cancel, and no font changed meanwhile).
bool EditConceptDisplay(QWidget* parent);

} // namespace mvd
