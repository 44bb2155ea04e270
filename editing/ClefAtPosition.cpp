/*
 * Looks up the clef in force at a position by walking the bar's clef changes from its end, with a
 * null bar giving 0.
 */
#include "ClefAtPosition.h"

#include "Bar.h"
#include "ProcessState.h"
#include "ScoreElement.h"

namespace mvd {

int ClefAtPosition(TBar* bar, int position)
{
    if (!bar)
        return 0;
    for (int i = bar->Elements.Count() - 1; i >= 0; --i) {
        TScoreElement* e = bar->Elements[i];
        if (GetElementKind(e) != KindClefChange)
            continue;
        double at = GetElementPosition(e);
        // The offset is read for the cursor's current layout, so one bar can give different clefs
        // in different layouts.
        if (GetHorizontalOffset(e, Cursor.CurrentLayout) > 1)
            at += 1;
        if (at <= position)
            return GetElementByte(e, 6);
    }
    return bar->Header.Clef;
}

} // namespace mvd
