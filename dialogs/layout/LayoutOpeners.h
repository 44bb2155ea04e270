// The commands of the layout menu that open the layout dialogs: each hands
// its dialog what it edits, records the undo step, applies the result and
// refreshes the tabs and the view.
#pragma once

#include "KeptRedoHistory.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace mvd {

struct TLayout;
struct TSystemDef;

// How the layout-sheet editor is asked to show a sheet.
enum : int { LayoutSheetOfLayout = 0, LayoutSheetAsTemplate = 1 };

// The layout-sheet editor as the layout dialogs reach it: edits the sheet
// (with its own staff rows) in place and answers true on OK. Empty: the
// buttons that show a sheet are greyed.
using TLayoutSheetEditor = std::function<bool(QWidget* parent, TSystemDef& sheet, int mode)>;
TLayoutSheetEditor& LayoutSheetEditorHook();

// The undo step of a dialog that changes the current layout's items while
// it is open: recorded before the dialog shows, with the redo history kept
// aside. A dialog not confirmed takes the step back, so that a cancelled
// dialog leaves undo and redo as they were; the view then lets go of what
// it held of the items read back.
class TLayoutDialogStep {
public:
    TLayoutDialogStep(const std::string& caption, int32_t image);
    void TakeBack();

private:
    TKeptRedoHistory m_redo;
};

// "Layout erstellen..."
void Layout_Erstellen_ActnExecute(QWidget* parent);
// "Takte einfügen...": more bars for the current layout.
void Takte_Einfuegen_ActnExecute(QWidget* parent);
// The sheet for a bar entry of the current layout (the break overview's
// single-bar dialog): the chosen sheet's id, 0 for Cancel.
int ChooseLayoutSheet(QWidget* parent);
// "&Parameter..." of the current layout.
void Layoutparameter_ActnExecute(QWidget* parent);
// "Layout kopieren..."
void Layout_kopieren_actnExecute(QWidget* parent);
// "Systemzeilenabstand lokal ändern..." for the current staff of the
// current system line.
void Systemzeilenabstaende_Aendern_ActnExecute(QWidget* parent);
// "Gehe zu Layout..."
void Layout_gehe_zu_ActnExecute(QWidget* parent);
// "Layout löschen..."
void Layout_Loeschen_ActnExecute(QWidget* parent);
// "Layoutbogenvorlagen..."
void LOBvorlagenActnExecute(QWidget* parent);

// Lays out the movement placeholders of a layout built from a template
// (fromLayout: the items were copied from a layout and are turned into a
// template first), then fills its lines and breaks its pages.
void InstantiateLayoutTemplate(TLayout& layout, bool fromLayout);

} // namespace mvd
