// Binds one control to one attribute over a selection: it fills the control
// with the value all selected elements share, or leaves it in its mixed
// state, and on OK writes only a defined value, and only its own bits.
#pragma once

#include "Selection.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSlider;
class QWidget;

namespace mvd {

class TEditZahl;
class TRadioGroup;

// One attribute as the dialog shows it: the common shown value and the
// writer of a shown value, with the range of shown values.
struct TFieldAccess {
    std::function<void(const TActiveBuffer*, Terg_int&)> Get;
    std::function<void(TActiveBuffer*, int)> Set;
    int Min = 0;
    int Max = 255;
};

// Byte n (counted from 1), 0..255.
TFieldAccess ByteAccess(int n);
// The masked bits of byte n, shown shifted down to bit 0 and limited to the
// field's width; writing leaves every other bit of each element alone.
TFieldAccess BitsAccess(int n, int mask);
// One bit of byte n as 0 or 1.
TFieldAccess BitAccess(int n, int bit);
// A field shown as 128 - byte (-127..128) and stored as 128 - value.
TFieldAccess ComplementAccess(int n);
// A flag of the selection family that packs the all-equal flag and the value
// into one word (cue size, locks).
TFieldAccess FlagAccess(uint16_t (*get)(const TActiveBuffer*), void (*set)(TActiveBuffer*, bool));
// A Get/Set pair of the selection family.
TFieldAccess PairAccess(void (*get)(const TActiveBuffer*, Terg_int&), void (*set)(TActiveBuffer*, int), int min,
    int max);

class TSelectionField {
public:
    // Checked when the value is above 0 (or exactly 1 with exactOne);
    // writes 1 or 0.
    TSelectionField(QCheckBox* box, TFieldAccess access, bool exactOne = false);
    TSelectionField(TEditZahl* edit, TFieldAccess access);
    // Item i shows values[i] (the item index itself when values is empty);
    // a value no item shows leaves the list at -1 unless nearest is set,
    // which takes the last item for larger values and the item of that
    // number otherwise.
    TSelectionField(QComboBox* combo, TFieldAccess access, std::vector<int> values = {});
    TSelectionField(TRadioGroup* group, TFieldAccess access, std::vector<int> values = {});
    TSelectionField(std::vector<QRadioButton*> radios, TFieldAccess access, std::vector<int> values = {});
    TSelectionField(QSlider* slider, TFieldAccess access);

    void Fill(const TActiveBuffer* selection);
    // The control shows a value (not its mixed state).
    bool Defined() const;
    int Value() const;
    // Writes the shown value into every selected element when it is defined
    // and the control is enabled; answers whether it wrote.
    bool Write(TActiveBuffer* selection) const;

    QWidget* Control() const { return m_control; }
    const TFieldAccess& Access() const { return m_access; }
    bool CommonWhenFilled() const { return m_common; }
    int FilledValue() const { return m_filled; }

private:
    enum TKind { CheckBox, NumberEdit, Combo, Group, Radios, Slider };
    int IndexOfValue(int value) const;
    int ValueOfIndex(int index) const;

    TKind m_kind;
    QWidget* m_control = nullptr;
    std::vector<QRadioButton*> m_radios;
    TFieldAccess m_access;
    std::vector<int> m_values;
    bool m_exactOne = false;
    bool m_common = false;
    int m_filled = 0;
};

} // namespace mvd
