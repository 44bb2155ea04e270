/*
 * Builds TFieldAccess getter and setter pairs over the bytes of a selection's elements and binds
 * each pair to one control through TSelectionField. Fill reads the common value through Get,
 * records whether all elements shared it, and sets either the control or its mixed state. Write
 * later checks Defined and the control's enablement, then passes Value through Set. Combo, group
 * and radio kinds map between item indexes and stored values through the optional values list; the
 * other kinds use the value directly.
 */
#include "SelectionField.h"

#include "EditZahl.h"
#include "MixedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <bit>

namespace mvd {

TFieldAccess ByteAccess(int n)
{
    return { [n](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonByte(s, n, r); },
        [n](TActiveBuffer* s, int v) { SetSelectionByte(s, n, std::clamp(v, 0, 255)); }, 0, 255 };
}

TFieldAccess BitsAccess(int n, int mask)
{
    // The shift is the lowest set bit of the mask's low byte, and width is the largest shown
    // value: mask 0x30 gives shift 4 and width 3, and writing 2 stores (2 << 4) & 0x30 = 0x20.
    const int shift = std::countr_zero(static_cast<unsigned>(mask & 0xFF));
    const int width = mask >> shift;
    return { [n, mask, shift](const TActiveBuffer* s, Terg_int& r) {
                GetSelectionCommonByteBits(s, n, mask, r);
                r.Value >>= shift;
            },
        [n, mask, shift, width](TActiveBuffer* s, int v) {
            SetSelectionByteBits(s, n, mask, (std::clamp(v, 0, width) << shift) & mask);
        },
        0, width };
}

TFieldAccess BitAccess(int n, int bit)
{
    return { [n, bit](const TActiveBuffer* s, Terg_int& r) {
                GetSelectionCommonByteBits(s, n, 1 << bit, r);
                // Any set masked bit reads as 1, so the field shows only 0 or 1.
                r.Value = r.Value ? 1 : 0;
            },
        [n, bit](TActiveBuffer* s, int v) { SetSelectionByteBit(s, n, bit, v != 0); }, 0, 1 };
}

TFieldAccess ComplementAccess(int n)
{
    return { [n](const TActiveBuffer* s, Terg_int& r) {
                GetSelectionCommonByte(s, n, r);
                // A stored 0 shows as 128 and a stored 255 as -127; writing 28 stores 100.
                r.Value = 128 - r.Value;
            },
        [n](TActiveBuffer* s, int v) { SetSelectionByte(s, n, 128 - std::clamp(v, -127, 128)); }, -127, 128 };
}

TFieldAccess FlagAccess(uint16_t (*get)(const TActiveBuffer*), void (*set)(TActiveBuffer*, bool))
{
    return { [get](const TActiveBuffer* s, Terg_int& r) {
                const uint16_t w = get(s);
                // The low byte tells whether all elements agree, and the high byte holds the
                // value: 0x0101 reads as common with value 1.
                r.AllEqual = (w & 0xFF) != 0;
                r.Value = (w >> 8) != 0;
            },
        [set](TActiveBuffer* s, int v) { set(s, v != 0); }, 0, 1 };
}

TFieldAccess PairAccess(void (*get)(const TActiveBuffer*, Terg_int&), void (*set)(TActiveBuffer*, int), int min,
    int max)
{
    // Reads pass through unchanged; only writes are clamped to min..max.
    return { [get](const TActiveBuffer* s, Terg_int& r) { get(s, r); },
        [set, min, max](TActiveBuffer* s, int v) { set(s, std::clamp(v, min, max)); }, min, max };
}

TSelectionField::TSelectionField(QCheckBox* box, TFieldAccess access, bool exactOne)
    : m_kind(CheckBox)
    , m_control(box)
    , m_access(std::move(access))
    , m_exactOne(exactOne)
{
}

TSelectionField::TSelectionField(TEditZahl* edit, TFieldAccess access)
    : m_kind(NumberEdit)
    , m_control(edit)
    , m_access(std::move(access))
{
    // The edit takes its range from the access, with no decimals.
    PrepareNumberEdit(edit, m_access.Min, m_access.Max);
}

TSelectionField::TSelectionField(QComboBox* combo, TFieldAccess access, std::vector<int> values)
    : m_kind(Combo)
    , m_control(combo)
    , m_access(std::move(access))
    , m_values(std::move(values))
{
}

TSelectionField::TSelectionField(TRadioGroup* group, TFieldAccess access, std::vector<int> values)
    : m_kind(Group)
    , m_control(group)
    , m_access(std::move(access))
    , m_values(std::move(values))
{
}

// m_control is declared before m_radios, so the first button is read before the vector is moved;
// an empty set leaves no control, and Write then refuses.
TSelectionField::TSelectionField(std::vector<QRadioButton*> radios, TFieldAccess access, std::vector<int> values)
    : m_kind(Radios)
    , m_control(radios.empty() ? nullptr : radios.front())
    , m_radios(std::move(radios))
    , m_access(std::move(access))
    , m_values(std::move(values))
{
}

TSelectionField::TSelectionField(QSlider* slider, TFieldAccess access)
    : m_kind(Slider)
    , m_control(slider)
    , m_access(std::move(access))
{
}

int TSelectionField::IndexOfValue(int value) const
{
    // With values {0, 2, 4}, value 4 gives index 2 and value 3 gives -1; without a list, each
    // value is its own index.
    if (m_values.empty())
        return value;
    const auto it = std::find(m_values.begin(), m_values.end(), value);
    return it == m_values.end() ? -1 : static_cast<int>(it - m_values.begin());
}

int TSelectionField::ValueOfIndex(int index) const
{
    if (m_values.empty())
        return index;
    // When a list is given, the index must be valid; Write only calls this after Defined has found
    // a checked item.
    return m_values[static_cast<size_t>(index)];
}

void TSelectionField::Fill(const TActiveBuffer* selection)
{
    Terg_int r;
    m_access.Get(selection, r);
    m_common = r.AllEqual != 0;
    // The raw value is kept even when the elements differ.
    m_filled = r.Value;
    switch (m_kind) {
    case CheckBox: {
        auto* box = static_cast<QCheckBox*>(m_control);
        // With exactOne, a value of 2 shows unchecked; otherwise any value above 0 shows checked.
        if (m_common)
            SetCheck(box, m_exactOne ? r.Value == 1 : r.Value > 0);
        else
            SetCheckMixed(box);
        break;
    }
    case NumberEdit: {
        auto* edit = static_cast<TEditZahl*>(m_control);
        if (m_common)
            edit->SetValue(r.Value);
        else
            edit->SetEmpty(true);
        break;
    }
    case Combo: {
        auto* combo = static_cast<QComboBox*>(m_control);
        int index = m_common ? IndexOfValue(r.Value) : -1;
        // A value past the last item shows no item rather than an invalid one.
        if (index >= combo->count())
            index = -1;
        combo->setCurrentIndex(index);
        break;
    }
    case Group: {
        auto* group = static_cast<TRadioGroup*>(m_control);
        int index = m_common ? IndexOfValue(r.Value) : -1;
        group->SetItemIndex(index < group->Count() ? index : -1);
        break;
    }
    case Radios: {
        int index = m_common ? IndexOfValue(r.Value) : -1;
        CheckIndex(m_radios, index < static_cast<int>(m_radios.size()) ? index : -1);
        break;
    }
    case Slider: {
        auto* slider = static_cast<QSlider*>(m_control);
        if (m_common)
            SetSliderValue(slider, r.Value);
        else
            SetSliderMixed(slider);
        break;
    }
    }
}

bool TSelectionField::Defined() const
{
    switch (m_kind) {
    case CheckBox:
        return !IsMixed(static_cast<QCheckBox*>(m_control));
    case NumberEdit:
        // Both the edit's empty flag and its text must show a value.
        return !static_cast<TEditZahl*>(m_control)->Empty() && !static_cast<TEditZahl*>(m_control)->text().isEmpty();
    case Combo:
        return static_cast<QComboBox*>(m_control)->currentIndex() >= 0;
    case Group:
        return static_cast<TRadioGroup*>(m_control)->ItemIndex() >= 0;
    case Radios:
        return CheckedIndex(m_radios) >= 0;
    case Slider:
        return !IsMixed(static_cast<QSlider*>(m_control));
    }
    return false;
}

int TSelectionField::Value() const
{
    switch (m_kind) {
    case CheckBox:
        // Only a fully checked box writes 1.
        return static_cast<QCheckBox*>(m_control)->checkState() == Qt::Checked ? 1 : 0;
    case NumberEdit:
        // A typed value is clamped to the access range before it is written.
        return std::clamp(static_cast<TEditZahl*>(m_control)->GetIntValue(), m_access.Min, m_access.Max);
    case Combo:
        return ValueOfIndex(static_cast<QComboBox*>(m_control)->currentIndex());
    case Group:
        return ValueOfIndex(static_cast<TRadioGroup*>(m_control)->ItemIndex());
    case Radios:
        return ValueOfIndex(CheckedIndex(m_radios));
    case Slider:
        return static_cast<QSlider*>(m_control)->value();
    }
    return 0;
}

bool TSelectionField::Write(TActiveBuffer* selection) const
{
    if (!m_control || !Defined())
        return false;
    // A radio group is judged by its buttons, which the group's owner may
    // disable one by one.
    const QWidget* judged = m_kind == Group ? static_cast<TRadioGroup*>(m_control)->Button(0) : m_control;
    if (!judged || !judged->isEnabled())
        return false;
    m_access.Set(selection, Value());
    return true;
}

} // namespace mvd
