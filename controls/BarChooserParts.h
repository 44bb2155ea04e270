// Pieces the two bar choosers share.
#pragma once

#include <QString>

class QButtonGroup;
class QDialog;
class QGridLayout;
class QWidget;

namespace mvd {

class TSpinEdit_frame;

// The four kinds of count as radio buttons (ids 0-3, the first checked),
// one per row of the grid from firstRow on, named after the group with
// their item number ("RZaehlungsartVon0" ...).
QButtonGroup* BuildCountKindGroup(QWidget* parent, QGridLayout* grid, int firstRow, const QString& name);
// "&OK" (default, "OKbtn") and "Abbrechen" ("cancelbtn") wired to the
// dialog.
QWidget* BuildOkCancel(QDialog* dialog);
// Bounds first, then the value, its text and the up/down position.
void SetSpinFrame(TSpinEdit_frame* frame, int minimum, int maximum, int value);
// The bar one side names; a running count also moves the movement frame to
// the movement of that bar. Quiet: a missing outline mark shows no message
// (while the user types a number).
int UpdateSideBar(int kind, TSpinEdit_frame* section, TSpinEdit_frame* number, int voice, int previous, bool quiet);
// The bar of ChooserBar, quietly when asked.
int LookUpChooserBar(int kind, int section, int number, int voice, int previous, bool quiet);
QString SideReference(int kind, TSpinEdit_frame* section, TSpinEdit_frame* number);

} // namespace mvd
