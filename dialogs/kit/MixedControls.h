// Controls that can show "the selected elements differ": a grayed check
// box, a radio group or radio set with nothing checked, a list with no
// item, an empty number edit, a slider with its ticks hidden. A control
// left in that state writes nothing.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <initializer_list>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QSlider;

namespace mvd {

class TEditZahl;

// Radio buttons in a group box; the buttons are named after the group with
// their item number ("CTeilungen0" ...).
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent = nullptr,
        int columns = 1);

    // -1 when no button is checked.
    int ItemIndex() const;
    // -1 unchecks every button.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;
    int Count() const { return static_cast<int>(m_buttons.size()); }

signals:
    void Clicked(int index);

private:
    std::vector<QRadioButton*> m_buttons;
};

// The checked one of loose radio buttons, -1 for none.
int CheckedIndex(const std::vector<QRadioButton*>& set);
// Checks the button at index, or none for -1 (auto-exclusive buttons cannot
// be unchecked by a user, only by the program).
void CheckIndex(const std::vector<QRadioButton*>& set, int index);

// A check box in the grayed third state, or in its plain two states.
void SetCheckMixed(QCheckBox* box);
void SetCheck(QCheckBox* box, bool checked);
bool IsMixed(const QCheckBox* box);

// A slider without ticks shows no value; moving it shows them again.
void SetSliderMixed(QSlider* slider);
void SetSliderValue(QSlider* slider, int value);
bool IsMixed(const QSlider* slider);

// A number edit that can be empty, with a range it is limited to when left.
void PrepareNumberEdit(TEditZahl* edit, int minimum, int maximum, int decimals = 0);

} // namespace mvd
