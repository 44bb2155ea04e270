/*
 * Puts controls into and out of a mixed state, each kind with its own marker: no radio button
 * checked, a partially checked box, a slider with hidden ticks, or a number edit that may be
 * empty. TRadioGroup lays its buttons out in columns and reports clicks by item number.
 * CheckedIndex and CheckIndex serve both the group and loose button sets. Each setter must leave
 * the marker that its matching IsMixed or index query reads back.
 */
#include "MixedControls.h"

#include "EditZahl.h"
#include "SpinEditEx.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSlider>

namespace mvd {

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent,
    int columns)
    : QGroupBox(caption, parent)
{
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    // Rows are the item count divided by the columns, rounded up, and each column fills top to
    // bottom: 5 items in 2 columns give 3 rows, and item 4 lands in row 1, column 1.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QString::number(i));
        grid->addWidget(b, i % std::max(1, rows), i / std::max(1, rows));
        m_buttons.push_back(b);
        // Capturing i makes Clicked report the item number rather than the button.
        connect(b, &QRadioButton::clicked, this, [this, i] { emit Clicked(i); });
    }
}

int TRadioGroup::ItemIndex() const
{
    return CheckedIndex(m_buttons);
}

void TRadioGroup::SetItemIndex(int index)
{
    CheckIndex(m_buttons, index);
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return index >= 0 && index < Count() ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

int CheckedIndex(const std::vector<QRadioButton*>& set)
{
    for (size_t i = 0; i < set.size(); ++i)
        if (set[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void CheckIndex(const std::vector<QRadioButton*>& set, int index)
{
    for (size_t i = 0; i < set.size(); ++i) {
        QRadioButton* b = set[i];
        // Auto-exclusive is dropped while each button is set, because Qt refuses to uncheck the
        // checked button of an auto-exclusive set; this lets -1 clear them all, and the flag is
        // put back afterwards.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(static_cast<int>(i) == index);
        b->setAutoExclusive(exclusive);
    }
}

void SetCheckMixed(QCheckBox* box)
{
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
}

void SetCheck(QCheckBox* box, bool checked)
{
    // The state is set before tristate is switched off, which leaves a box that a user click can
    // no longer put back into the partial state.
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    box->setTristate(false);
}

bool IsMixed(const QCheckBox* box)
{
    return box->checkState() == Qt::PartiallyChecked;
}

void SetSliderMixed(QSlider* slider)
{
    // Signals are blocked so that filling the slider does not reach valueChanged handlers as if
    // the user had moved it.
    slider->blockSignals(true);
    slider->setValue(0);
    slider->blockSignals(false);
    // IsMixed reads only the tick position, not the value.
    slider->setTickPosition(QSlider::NoTicks);
}

void SetSliderValue(QSlider* slider, int value)
{
    slider->blockSignals(true);
    slider->setValue(value);
    slider->blockSignals(false);
    slider->setTickPosition(QSlider::TicksBelow);
}

bool IsMixed(const QSlider* slider)
{
    return slider->tickPosition() == QSlider::NoTicks;
}

void PrepareNumberEdit(TEditZahl* edit, int minimum, int maximum, int decimals)
{
    edit->SetNilAllowed(true);
    // The maximum first: a minimum above the old maximum would be refused.
    if (minimum > edit->MaxValue()) {
        edit->SetMaxValue(maximum);
        edit->SetMinValue(minimum);
    } else {
        edit->SetMinValue(minimum);
        edit->SetMaxValue(maximum);
    }
    edit->SetDecimals(decimals);
    // Only a minimum of 0 or more turns on the positive-only mode.
    edit->SetPositivOnly(minimum >= 0);
    if (auto* spin = qobject_cast<TSpinEditEx*>(edit))
        spin->SetWrap(false);
}

} // namespace mvd
