// What the symbol, lyrics, bar, entry, formatting and entry-aid pages of the
// input-parameter dialog share: their controls' makers and readers, and
// the page kinds of the larger pages kept in files of their own.
#pragma once

#include "InputParamPages.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace mvd {

class TSpinEditEx;

namespace inputparam {

QLabel* Label(QWidget* parent, const QString& text);
QCheckBox* Check(QWidget* parent, const char* name, const QString& text);
QLineEdit* Edit(QWidget* parent, const char* name);
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items);
// A spin edit limited to its range when left (and on reading).
TSpinEditEx* Spin(QWidget* parent, const char* name, int minimum, int maximum, int decimals = 0);
// Loose radio buttons named one by one, in a box laid out top to bottom.
std::vector<QRadioButton*> Radios(QGroupBox* box, std::initializer_list<std::pair<const char*, QString>> buttons);

// A whole number typed into a plain edit, truncated and held to the range.
int ReadWhole(const QLineEdit* edit, int minimum, int maximum);
// The spin edit's value held to its range.
long double ReadSpin(TSpinEditEx* spin);

// A radio set showing the entry of value among values (none for a value not
// offered), and the value of the checked entry, keep when none is checked.
void CheckValue(const std::vector<QRadioButton*>& set, const std::vector<int>& values, int value);
int CheckedValue(const std::vector<QRadioButton*>& set, const std::vector<int>& values, int keep);

// The shortest plain text of x - 20, with the decimal comma, that reads back
// to the float x; empty for a value that is no finite number.
QString HeightText(float x);

// Copies the bytes [offset, offset + size) of the stored set.
void CopyStored(const TParameterSet& from, TParameterSet& to, int offset, int size);

// The kind of a page over (offset, size) ranges of the stored set.
template <typename Page>
TInputParamPageKind PageKind(int node, bool fillsArea, std::vector<std::pair<int, int>> ranges)
{
    TInputParamPageKind kind;
    kind.Node = node;
    kind.FillsArea = fillsArea;
    kind.Create = [](QWidget* area) { return std::make_unique<Page>(area); };
    kind.CopyFields = [ranges](const TParameterSet& from, TParameterSet& to) {
        for (const auto& [offset, size] : ranges)
            CopyStored(from, to, offset, size);
    };
    return kind;
}

void AddSymbolPage(std::vector<TInputParamPageKind>& pages);
void AddFormattingPages(std::vector<TInputParamPageKind>& pages);
void AddEntryAidPages(std::vector<TInputParamPageKind>& pages);

} // namespace inputparam

} // namespace mvd
