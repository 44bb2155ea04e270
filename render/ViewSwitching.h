// Switching the score window between the concept view and the layouts: each
// view keeps its cursor and scroll positions, the layout tabs are filled and
// ordered, and the commands each view allows are enabled.
#pragma once

#include <string>

namespace mvd {

// The main window's layout tab set as view switching sees it; tab 0 is the
// concept view ("Konzept"). The Qt adapter lives with the main window.
class TLayoutTabSet {
public:
    virtual ~TLayoutTabSet() = default;
    virtual int Count() const = 0;
    virtual std::string Caption(int tab) const = 0;
    // The layout index a tab stands for (-1 for the concept tab).
    virtual int LayoutOf(int tab) const = 0;
    virtual void Insert(int tab, const std::string& caption, int layout) = 0;
    virtual void Rename(int tab, const std::string& caption) = 0;
    virtual void Remove(int tab) = 0;
    virtual int Current() const = 0;
    virtual void SetCurrent(int tab) = 0;
};

// Shows the concept view for a negative index, else layout index.
void SwitchScoreView(int index);
// Enters the view of a layout, the index clamped to the layouts present.
void ShowLayout(int index);
// Returns to the concept view.
void LeaveLayoutView();
// After an undo or redo: the view the step put the work in (another than
// the one shown before, or any view of a work the step replaced) is shown
// as switching to it shows it, with the cursor and selection the step
// restored.
void ShowViewOfStep(int shownBefore, bool workReplaced);
// Rebuilds the layout tabs (tab 0 stays the concept view) and selects the
// tab of the current view.
void FillLayoutTabSet(int order, TLayoutTabSet& tabSet);
// True while FillLayoutTabSet runs: the tab set's change event does nothing.
bool IsFillingLayoutTabSet();

} // namespace mvd
