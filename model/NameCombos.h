// Lists of layout and voice names for the choice boxes of the dialogs. The
// model knows no widgets, so it fills an abstract target.
#pragma once

#include <string>

namespace mvd {

struct TNameComboTarget {
    virtual ~TNameComboTarget() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& name, int data) = 0;
    virtual void SetCurrentIndex(int index) = 0;
};

// The layouts of the active work (names cut to 150 characters) without the
// excluded index, each item carrying its layout index; sorted by name
// regardless of case when sorted is 1, else in list order. The selected
// layout's item becomes current, else the first item (-1 for an empty list).
void FillLayoutNameCombo(int selected, int sorted, int excluded, TNameComboTarget& combo);
// The same with the voices' display names and voice indices.
void FillVoiceNameCombo(int selectedVoice, int sorted, int excluded, TNameComboTarget& combo);

// Order of two Windows-1252 texts as a name list shows them: accents and
// case are ignored first and only break ties. Negative when a comes first.
int CompareNamesCaseless(const std::string& a, const std::string& b);

} // namespace mvd
