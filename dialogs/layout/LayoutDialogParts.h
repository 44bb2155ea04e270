// Pieces the layout dialogs share: the list-symbol picker of a layout and
// the messages about the sheet-template file.
#pragma once

#include <string>

class QComboBox;
class QIcon;
class QString;
class QWidget;

namespace mvd {

// "Symbol in Liste": the eight symbols with tags 1 to 8 as item data.
QComboBox* MakeListSymbolPicker(QWidget* parent);
// Shows the item whose tag is the byte (the first for an unknown byte).
void SetListSymbol(QComboBox* picker, int tag);
int ListSymbol(const QComboBox* picker);
// The picture of list symbol tag (1 to 8); another tag shows the picture of 3.
QIcon ListSymbolIcon(int tag);

// A stored date-time (days since 30 December 1899) as "dd.MM.yyyy hh:mm".
QString DateTimeText(double stored);

// The message a failed write of the sheet-template file gives.
std::string TemplateFileFailure(const std::string& path);

} // namespace mvd
