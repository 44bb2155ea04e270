// The layout commands that insert and change page items and page set-ups,
// and those that save and manage layout templates.
#pragma once

#include "LayoutItem.h"

class QWidget;

namespace mvd {

// "Seiteneinstellungen..."
void Seiteneinstellungen_ActnExecute(QWidget* parent);
// "Leerraum einfügen..."
void Leerraum_Einfuegen_ActnExecute(QWidget* parent);
// "Einrückung..."
void Layoutzeile_Einruecken_ActnExecute(QWidget* parent);
// "Bild einfügen..."
void Bild_Einfuegen_ActnExecute(QWidget* parent);
// "Als Schablone speichern..."
void Layout_Als_Schablone_Speichern_ActnExecute(QWidget* parent);
// "Schablonenverwaltung..."
void LOBschablonenverwaltungactnExecute(QWidget* parent);
// "&Parameter..." on the current item of a layout view that is no system
// line: the indent, space or picture dialog in change mode, a message for
// the kinds with none. Text blocks have the text-block editor.
void EditLayoutItemParameters(QWidget* parent, TLayoutItem& item);

// The item governing index: the last page set-up at or before it, else the
// first after it; with none in the list, a new one (the parameter set's
// page defaults, first page 1) is put at the start and index moves on.
int GoverningPageSetup(TLayoutItemList& items, int32_t& index);
// Puts the item before the index (after it when after is set), at the end
// for an index past the list.
void InsertPageItem(TLayoutItemList& items, int index, bool after, std::unique_ptr<TLayoutItem> item);

// Fills the page-item links of the break overview and the dialog hooks of
// the main window's parameter command with these dialogs.
void InstallPageItemDialogs();

} // namespace mvd
